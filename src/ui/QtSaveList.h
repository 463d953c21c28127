#pragma once

#include "core/Cancellation.h"
#include "core/Saves.h"
#include "ui/WindowThread.h"

class SavesWindow;

// The 下载 window's list of saves, asked on the window's thread.
class QtSaveList : public virtual SaveList {
public:
    explicit QtSaveList(Cancellation& cancellation)
        : thread_(cancellation)
    {
    }

    // The window that StartSave hands its saves to and that ShowSaveOf asks.
    void ListSavesIn(SavesWindow& saves);

    void StartSave(SaveTask task) override;
    bool ShowSaveOf(const std::string& file) override;

private:
    WindowThread thread_;
    SavesWindow* saves_ = nullptr;
};
