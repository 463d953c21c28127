/*
 * Keeps one Save per row and takes it from Add through Run, which queues a job on work_, and Show,
 * which draws progress, to Ended, which frees the row for a retry. The job changes a Save only
 * through calls posted to the window's thread, and shares the atomics stop and begun with it
 * directly. A number other than 0 marks a save as queued or running, and the checks against two
 * saves writing one file rest on it. Ended saves stay in saves_, so the pointers held by jobs
 * remain valid while the window lives.
 */
#include "ui/SavesWindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The order has to match the header labels set in the constructor, since these values are used as
// column indexes.
enum Column { FileColumn, ProgressColumn, BytesColumn, SpeedColumn, LeftColumn, StateColumn, PhaseColumn };
constexpr auto ReportEvery = std::chrono::milliseconds(100);

// Units are powers of 1024, with KB below 1 MB: 524288 gives "512 KB" and 1572864 gives "1.5 MB".
QString Size(double bytes)
{
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024, 'f', 0) + " KB";
    return QString::number(bytes / (1024 * 1024), 'f', 1) + " MB";
}

QString Duration(double seconds)
{
    // Rounds to whole seconds before choosing the form, so 59.6 becomes 60 and shows as "1 分 0 秒",
    // never as "60 秒". 125.4 shows as "2 分 5 秒".
    const auto whole = static_cast<long long>(seconds + 0.5);
    return whole < 60 ? QString::fromUtf8("%1 秒").arg(whole)
                      : QString::fromUtf8("%1 分 %2 秒").arg(whole / 60).arg(whole % 60);
}

QString StateWords(SaveState state, const Utf8& reason)
{
    switch (state) {
    case SaveState::Waiting: return QString::fromUtf8("等待中");
    case SaveState::Running: return QString::fromUtf8("进行中");
    case SaveState::Done: return QString::fromUtf8("已完成");
    case SaveState::Cancelled: return QString::fromUtf8("已取消");
    case SaveState::Stopped: return QString::fromUtf8("已停止");
    case SaveState::Failed: return QString::fromUtf8("失败：") + QString::fromStdString(reason.bytes);
    }
    return {};
}

// What a save of separate streams does now; nothing for a save of one file.
QString PhaseWords(SavePhase phase)
{
    switch (phase) {
    case SavePhase::File: break;
    case SavePhase::Streams: return QString::fromUtf8("视频 / 音频");
    case SavePhase::Merge: return QString::fromUtf8("合并");
    }
    return {};
}

} // namespace

SavesWindow::SavesWindow(Lanes& work)
    : QWidget(nullptr, Qt::Window)
    , work_(work)
    , list_(new QTreeWidget(this))
    , cancel_(new QPushButton(QString::fromUtf8("取消"), this))
    , folder_(new QPushButton(QString::fromUtf8("打开所在文件夹"), this))
    , retry_(new QPushButton(QString::fromUtf8("重试"), this))
{
    setWindowTitle(QString::fromUtf8("下载"));
    setObjectName("下载");
    resize(880, 260);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QString::fromUtf8("文件"), QString::fromUtf8("进度"), QString::fromUtf8("已下载"),
        QString::fromUtf8("速度"), QString::fromUtf8("剩余时间"), QString::fromUtf8("状态"),
        QString::fromUtf8("阶段")});
    list_->header()->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
    // The last column would otherwise take spare width too; this leaves it all to the file names.
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(ProgressColumn, 110);
    list_->setColumnWidth(BytesColumn, 150);
    list_->setColumnWidth(SpeedColumn, 90);
    list_->setColumnWidth(LeftColumn, 90);
    list_->setColumnWidth(StateColumn, 160);
    list_->setColumnWidth(PhaseColumn, 90);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {cancel_, folder_, retry_})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { ShowButtons(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (Save* save = Selected()) {
            // Stored before the queue is told, because job.cancel replaces only a No. In the other
            // order the job could briefly read KeepWhatCame and keep a file the user cancelled.
            save->stop->store(SaveStop::Cancel);
            work_.CancelSave(save->number);
            // A job that has not begun will report no ending, so the row is ended here if this
            // click takes begun first. If the exchange returns true, the job is already under way,
            // even though the row still says waiting, and its own ending will arrive.
            if (save->state == SaveState::Waiting && !save->begun->exchange(true))
                Ended(*save, {SaveState::Cancelled, {}});
        }
    });
    connect(folder_, &QPushButton::clicked, this, [this] {
        if (Save* save = Selected())
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdU16String(save->task.target.parent_path().u16string())));
    });
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (Save* save = Selected()) {
            // After this save ended, another row may have started on the same target; that row is
            // shown instead of starting a second writer.
            if (const Save* other = Writing(save->task.target))
                Bring(*other);
            else
                Run(*save);
        }
    });
    ShowButtons();
}

SavesWindow::~SavesWindow() = default;

void SavesWindow::Add(SaveTask task)
{
    if (const Save* other = Writing(task.target)) {
        Bring(*other);
        return;
    }
    auto save = std::make_unique<Save>();
    save->task = std::move(task);
    save->item = new QTreeWidgetItem(list_);
    save->item->setText(FileColumn, QString::fromStdU16String(save->task.target.filename().u16string()));
    save->item->setToolTip(FileColumn, QString::fromStdU16String(save->task.target.u16string()));
    auto* bar = new QProgressBar(list_);
    // A thousand steps let the bar move by tenths of a percent. The tree takes ownership of the
    // bar in setItemWidget.
    bar->setRange(0, 1000);
    bar->setValue(0);
    list_->setItemWidget(save->item, ProgressColumn, bar);
    // Stored before Run, which hands the job a plain pointer to the Save. The unique_ptr keeps
    // that address fixed when the vector grows.
    saves_.push_back(std::move(save));
    Run(*saves_.back());
    Bring(*saves_.back());
}

bool SavesWindow::Writes(const std::filesystem::path& target) const
{
    return Writing(target) != nullptr;
}

bool SavesWindow::ShowSaveOf(const std::string& file)
{
    for (const auto& save : saves_)
        if (save->task.file == file && save->number != 0) {
            Bring(*save);
            return true;
        }
    return false;
}

SavesWindow::Save* SavesWindow::Writing(const std::filesystem::path& target) const
{
    for (const auto& save : saves_)
        if (save->number != 0 && save->task.target.lexically_normal() == target.lexically_normal())
            return save.get();
    return nullptr;
}

void SavesWindow::Bring(const Save& save)
{
    list_->setCurrentItem(save.item);
    show();
    raise();
}

// The save's job reports at most ten times a second, so that a fast transfer does not flood the
// window's thread; its cancel (the program closing) stops it keeping what came, unless the user
// cancelled it first. The window outlives the job: the work is stopped before the window goes.
void SavesWindow::Run(Save& save)
{
    if (save.number != 0)
        return; // queued or running already
    // Each run gets new flags, so a retry starts without the earlier cancel, and a job from before
    // keeps the flags it was given.
    save.stop = std::make_shared<std::atomic<SaveStop>>(SaveStop::No);
    save.begun = std::make_shared<std::atomic<bool>>(false);
    save.state = SaveState::Waiting;
    save.item->setText(StateColumn, StateWords(save.state, {}));
    const std::shared_ptr<std::atomic<SaveStop>> stop = save.stop;
    const std::shared_ptr<std::atomic<bool>> begun = save.begun;
    const QPointer<SavesWindow> window(this);
    Save* const target = &save;
    const SaveTask task = save.task;
    Lanes::Job job;
    job.run = [window, target, stop, begun, task] {
        if (begun->exchange(true))
            return; // cancelled before it began
        // State, phase and row belong to the window's thread, so the job posts the change there
        // instead of making it itself.
        QMetaObject::invokeMethod(window.data(), [window, target] {
            if (window) {
                target->state = SaveState::Running;
                target->phase = SavePhase::File;
                target->started = std::chrono::steady_clock::now();
                target->item->setText(StateColumn, StateWords(SaveState::Running, {}));
                window->ShowButtons();
            }
        });
        // Set one interval back, so that the first report is shown at once.
        auto last = std::chrono::steady_clock::now() - ReportEvery;
        SaveProgress latest;
        const auto show = [window, target](const SaveProgress& progress) {
            QMetaObject::invokeMethod(window.data(), [window, target, progress] {
                if (window)
                    window->Show(*target, progress);
            });
        };
        const SaveEnding ending = task.run(
            [&](const SaveProgress& progress) {
                // Kept even when the report is not shown. With reports at 0, 40, 90 and 120 ms,
                // those at 0 and 120 are drawn, and a last one at 150 is left to the call after
                // the run.
                latest = progress;
                const auto now = std::chrono::steady_clock::now();
                if (now - last < ReportEvery)
                    return;
                last = now;
                show(progress);
            },
            [stop] { return stop->load(); });
        // Brings the row to the final figures. It has to be posted before the ending, because
        // Ended clears the speed and time left that Show fills in.
        show(latest);
        QMetaObject::invokeMethod(window.data(), [window, target, ending] {
            if (window)
                window->Ended(*target, ending);
        });
    };
    job.cancel = [stop] {
        SaveStop no = SaveStop::No;
        stop->compare_exchange_strong(no, SaveStop::KeepWhatCame);
    };
    // The job may begin before this assignment, but its ending waits for the window's event loop,
    // so Ended cannot reset the number before it is set here.
    save.number = work_.QueueSave(std::move(job));
    ShowButtons();
}

// Speed and time left are the phase's: a merge reads the streams at its own pace.
void SavesWindow::Show(Save& save, const SaveProgress& progress)
{
    // A new phase restarts the clock, so that the average speed does not include time spent in the
    // phase before.
    if (progress.phase != save.phase) {
        save.phase = progress.phase;
        save.started = std::chrono::steady_clock::now();
        save.item->setText(PhaseColumn, PhaseWords(progress.phase));
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - save.started).count();
    // An average since the phase began: 6 MB of 16 MB after 3 seconds gives 2 MB/s and (16 - 6) /
    // 2 = 5 seconds left. With no time elapsed the speed is 0 and the time left stays blank, which
    // avoids a division by zero.
    const double speed = seconds > 0 ? progress.done / seconds : 0;
    auto* bar = static_cast<QProgressBar*>(list_->itemWidget(save.item, ProgressColumn));
    // 250 bytes of 1000 set the bar to 250 of its 1000 steps. With an unknown or zero total the
    // bar stays where it is.
    if (progress.total && *progress.total > 0)
        bar->setValue(static_cast<int>(1000.0 * progress.done / *progress.total));
    save.item->setText(
        BytesColumn, Size(progress.done) + (progress.total ? " / " + Size(*progress.total) : QString()));
    save.item->setText(SpeedColumn, Size(speed) + "/s");
    save.item->setText(LeftColumn,
        progress.total && speed > 0 ? Duration((*progress.total - progress.done) / speed) : QString());
}

void SavesWindow::Ended(Save& save, const SaveEnding& ending)
{
    save.state = ending.state;
    // Frees the target for Writing and lets Run accept this save again.
    save.number = 0;
    save.item->setText(StateColumn, StateWords(ending.state, ending.reason));
    save.item->setText(SpeedColumn, {});
    save.item->setText(LeftColumn, {});
    save.item->setText(PhaseColumn, {});
    // Fills the bar even if no total was ever known. Other endings leave it where the transfer
    // stopped.
    if (ending.state == SaveState::Done)
        static_cast<QProgressBar*>(list_->itemWidget(save.item, ProgressColumn))->setValue(1000);
    ShowButtons();
}

bool SavesWindow::Busy() const
{
    return std::any_of(saves_.begin(), saves_.end(), [](const auto& save) {
        return save->state == SaveState::Running || save->state == SaveState::Waiting;
    });
}

void SavesWindow::StopAll()
{
    for (const auto& save : saves_)
        if (save->stop) {
            SaveStop no = SaveStop::No;
            save->stop->compare_exchange_strong(no, SaveStop::KeepWhatCame);
        }
}

SavesWindow::Save* SavesWindow::Selected()
{
    // Goes by the tree's current item; with none, no save matches and the result is null.
    QTreeWidgetItem* current = list_->currentItem();
    for (const auto& save : saves_)
        if (save->item == current)
            return save.get();
    return nullptr;
}

void SavesWindow::ShowButtons()
{
    const Save* save = Selected();
    const bool going = save && (save->state == SaveState::Running || save->state == SaveState::Waiting);
    cancel_->setEnabled(going);
    folder_->setEnabled(save != nullptr);
    // Leaves retry to saves that were cancelled, stopped or failed.
    retry_->setEnabled(save && !going && save->state != SaveState::Done);
}

std::vector<QStringList> SavesWindow::Rows() const
{
    std::vector<QStringList> rows;
    for (int index = 0; index < list_->topLevelItemCount(); ++index) {
        QStringList columns;
        // The progress column comes out empty, because its bar is a widget laid over the item and
        // not text in it.
        for (int column = 0; column < list_->columnCount(); ++column)
            columns << list_->topLevelItem(index)->text(column);
        rows.push_back(columns);
    }
    return rows;
}

void SavesWindow::Select(int row)
{
    list_->setCurrentItem(list_->topLevelItem(row));
}
