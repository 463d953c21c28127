/*
 * Passes saves to the window set by ListSavesIn; without one, StartSave drops the save and
 * ShowSaveOf answers false.
 */
#include "ui/QtSaveList.h"

#include "ui/SavesWindow.h"

void QtSaveList::ListSavesIn(SavesWindow& saves)
{
    saves_ = &saves;
}

void QtSaveList::StartSave(SaveTask task)
{
    thread_.Later([=, this] {
        if (saves_)
            saves_->Add(task);
    });
}

bool QtSaveList::ShowSaveOf(const std::string& file)
{
    return thread_.Now([=, this] { return saves_ && saves_->ShowSaveOf(file); });
}
