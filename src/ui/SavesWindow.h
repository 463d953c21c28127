#pragma once

#include "core/Lanes.h"
#include "core/Saves.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window "下载" that lists the saves of video files and runs them on the saves' lanes of
// the work beside the main window: a row for each with its file, a progress bar, bytes done and
// in all, speed, time left, state and, for a save of separate streams, its phase (视频 / 音频,
// 合并), and 取消, 打开所在文件夹 and 重试 for the selected row. It
// is not modal: the main window goes on working while it shows. No two of its saves that run or
// wait write one file.
class SavesWindow : public QWidget {
public:
    explicit SavesWindow(Lanes& work);
    ~SavesWindow() override;

    // Adds a row for the save and queues it, or, when a save that runs or waits writes its target
    // already, selects that one's row; shows the window.
    void Add(SaveTask task);
    // Whether a save that runs or waits writes `target`.
    bool Writes(const std::filesystem::path& target) const;
    // Selects the row of a save of `file` (as SaveTask names it) that runs or waits and shows the
    // window; false when there is none.
    bool ShowSaveOf(const std::string& file);
    // Whether any save runs or waits.
    bool Busy() const;
    // Asks every save to stop, keeping what came, for the program's closing.
    void StopAll();

    // What the rows show, for tests: each row's columns.
    std::vector<QStringList> Rows() const;
    void Select(int row);
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* FolderButton() const { return folder_; }
    QPushButton* RetryButton() const { return retry_; }

private:
    struct Save {
        SaveTask task;
        QTreeWidgetItem* item = nullptr;
        int number = 0; // in the work's queue
        std::shared_ptr<std::atomic<SaveStop>> stop;
        // Taken by the job as it begins, or by a cancel before it does: whichever takes it first
        // decides whether the job runs, so that a row ends only once no job of it runs.
        std::shared_ptr<std::atomic<bool>> begun;
        SaveState state = SaveState::Waiting;
        SavePhase phase = SavePhase::File;
        std::chrono::steady_clock::time_point started; // the phase's start
    };

    void Run(Save& save);
    void Show(Save& save, const SaveProgress& progress);
    void Ended(Save& save, const SaveEnding& ending);
    Save* Selected();
    // The save that runs or waits to write `target`, if any.
    Save* Writing(const std::filesystem::path& target) const;
    void Bring(const Save& save);
    void ShowButtons();

    Lanes& work_;
    QTreeWidget* list_;
    QPushButton* cancel_;
    QPushButton* folder_;
    QPushButton* retry_;
    std::vector<std::unique_ptr<Save>> saves_;
};
