#pragma once

#include "core/Saves.h"

#include <algorithm>
#include <vector>

// A list of saves that keeps the saves started without running them.
class FakeSaveList : public virtual SaveList {
public:
    // The saves started, not run.
    std::vector<SaveTask>& Saves() { return saves_; }

    void StartSave(SaveTask task) override { saves_.push_back(std::move(task)); }
    // Every save started here counts as going.
    bool ShowSaveOf(const std::string& file) override
    {
        return std::any_of(
            saves_.begin(), saves_.end(), [&](const SaveTask& task) { return task.file == file; });
    }

private:
    std::vector<SaveTask> saves_;
};
