// Saving a video file with the program's real host: its network client against the local fake
// service over TLS, part files on a real file system, a full one among them, and its merger.
#include "actions/SaveVideo.h"
#include "downloads/SaveFile.h"
#include "downloads/SaveStreams.h"
#include "platform/files/DiskPartFile.h"
#include "support/Answers.h"
#include "support/FakeMerger.h"
#include "support/FakeService.h"
#include "support/Modal.h"
#include "support/RealWindow.h"
#include "support/SmallFilesystem.h"
#include "support/TestStreams.h"
#include "support/UrlRecorder.h"
#include "ui/MediaPlayer.h"
#include "ui/SavesWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <semaphore>
#include <set>
#include <thread>

namespace {

// The low byte of 13 times the index alone would repeat every 256 bytes, and a piece put 256 bytes
// off would look right. Adding one for each 512 bytes breaks that: byte 0 is 0, while byte 512 is
// 6656 + 1, which narrows to 1. The pattern comes round after 131,072 bytes, and the cut of
// 2,000,000 used below is no multiple of that.
Bytes FileOf(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<unsigned char>(index * 13 + index / 512);
    return bytes;
}

// A file that cannot be opened gives no bytes, so a missing file shows up as a failed comparison
// with the video.
Bytes Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Fixture for a video served as one file of 6 MB. The bytes are held twice: in memory to compare
// the result with, and in a temporary file that the routes name to the service.
class SaveVideo : public testing::Test {
protected:
    SaveVideo()
        : video(FileOf(6 << 20))
    {
        // A QTemporaryFile has no name until it is opened, and Route hands out the name. The flush
        // puts the bytes on disk, since a reader that goes by the name does not see what is still
        // buffered in this object.
        served.open();
        served.write(reinterpret_cast<const char*>(video.data()), static_cast<qint64>(video.size()));
        served.flush();
    }

    QJsonObject Route(std::initializer_list<QPair<QString, QJsonValue>> extra = {}) const
    {
        QJsonObject route {
            {"file", served.fileName()}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}};
        for (const auto& [key, value] : extra)
            route[key] = value;
        return route;
    }

    // Runs the save on the calling thread and returns its ending. The host fills three of
    // SaveFile's roles at once. News comes out through `progress`, and the save asks `stop`
    // whether to go on; by default the answer is to go on.
    SaveResult Save(
        RealWindow& program, const std::string& address, const std::filesystem::path& target,
        const std::function<void(const SaveProgress&)>& progress = [](const SaveProgress&) {},
        const std::function<SaveStop()>& stop = [] { return SaveStop::No; })
    {
        const SaveOrder order {address, "https://www.bilibili.com/", "Browser/2", target, nullptr};
        return SaveFile(program.host(), program.host(), program.host(), order, progress, stop);
    }

    Bytes video;
    QTemporaryFile served;
};

TEST_F(SaveVideo, AConnectionDroppedPartWayIsTakenUpAndTheFileIsRightByteForByte)
{
    FakeService service({{"/drops.mp4", Route({{"cut-after", 2'000'000}})}});
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    // A file of that name exists already, so the test also shows that a finished save replaces it.
    std::ofstream(target) << "an older file of that name";

    // The server drops every connection after 2 MB; each try goes on from the part file.
    EXPECT_EQ(Save(program, service.Url("/drops.mp4"), target),
        (SaveResult {SaveState::Done, SaveFault::None, 206}));
    EXPECT_EQ(Read(target), video);
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part.note"));
    // The video is 6,291,456 bytes. The first request has no range; three more go on from 2, 4 and
    // 6 million, the last for the remaining 291,456. That is why the final status expected above
    // is 206, not 200.
    int ranges = 0;
    for (const FakeService::Request& request : service.Requests())
        ranges += request.headers.contains("range") ? 1 : 0;
    EXPECT_EQ(ranges, 3) << "6 MB in pieces of 2 MB";
}

// Two saves to one file at once would both append to one part file, and the file made of it would
// differ from the server's.
TEST_F(SaveVideo, ASecondSaveToTheFileThatASaveWritesFailsSayingSoAndTheFirstEndsRight)
{
    // At 3 MB a second the video takes about two seconds, which leaves the first save running
    // while the second is tried.
    FakeService service({{"/v.mp4", Route({{"rate", 3'000'000}})}});
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    // Set on the saving thread and read on this one, hence atomic. `first` can be a plain value
    // because it is read after the join.
    std::atomic<bool> begun = false;
    SaveResult first;
    std::thread saving([&] {
        first = Save(program, service.Url("/v.mp4"), target, [&](const SaveProgress&) { begun = true; });
    });
    // Progress from the first save shows that it already has the file. Without this wait either of
    // the two saves could be the one that is turned away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return begun.load(); }, 10'000));
    const SaveResult second = Save(program, service.Url("/v.mp4"), target);
    saving.join();
    // Status 0 goes with a refusal made before the server was asked; the count of requests below
    // confirms it.
    EXPECT_EQ(second, (SaveResult {SaveState::Failed, SaveFault::InUse, 0}));
    EXPECT_EQ(first.end, SaveState::Done);
    EXPECT_EQ(Read(target), video);
    EXPECT_EQ(service.Requests().size(), 1u) << "the second asked for nothing";
}

// A long name needs its part file's note to fit beside it too; without the note, a save stopped
// by the program's closing starts again from nothing the next time.
TEST_F(SaveVideo, ASaveToATargetOfALongNameIsTakenUpWhereItStoppedAfterTheProgramsClosing)
{
    FakeService service({{"/v.mp4", Route()}});
    RealWindow program(service);
    QTemporaryDir folder;
    // 视 takes three bytes in UTF-8, so the name is 240 bytes long and 244 with .mp4. With .part it
    // is 249 and with .part.note 254, just inside the 255 bytes that common Linux file systems
    // allow, but .part.note.new would make 258.
    std::string name;
    for (int character = 0; character < 80; ++character)
        name += "视";
    const std::filesystem::path target = folder.filePath(QString::fromStdString(name + ".mp4")).toStdString();
    std::uint64_t kept = 0;
    // `stop` reads the count that the latest progress report stored, so the save ends at the first
    // question after a million bytes have come. KeepWhatCame leaves the part file for the second
    // save to go on from.
    EXPECT_EQ(Save(
                  program, service.Url("/v.mp4"), target, [&](const SaveProgress& now) { kept = now.done; },
                  [&] { return kept >= 1'000'000 ? SaveStop::KeepWhatCame : SaveStop::No; })
                  .end,
        SaveState::Stopped);
    ASSERT_GE(kept, 1'000'000u);

    EXPECT_EQ(Save(program, service.Url("/v.mp4"), target).end, SaveState::Done);
    EXPECT_EQ(Read(target), video);
    // The bytes alone prove little, for a save begun again from nothing ends with the right file
    // too. The range header of the second request tells the two apart.
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests.back().headers.contains("range")) << "taken up, not started again";
}

TEST_F(SaveVideo, APartFileWhoseNoteCannotBeWrittenFailsTheSaveInWords)
{
    FakeService service({{"/v.mp4", Route()}});
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    // A directory cannot be opened as a file for writing, not even by root, so this fails reliably
    // where taking away permissions would not.
    std::filesystem::create_directory(target.string() + ".part.note.new"); // in the way of the note
    const SaveResult result = Save(program, service.Url("/v.mp4"), target);
    EXPECT_EQ(result.fault, SaveFault::CannotWrite);
    EXPECT_EQ(FaultWords(result.fault, result.status).bytes, "无法写入文件");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(SaveVideo, WithoutTheSitesReferrerTheServerRefusesAndNoFileIsMade)
{
    FakeService service({{"/v.mp4", Route()}});
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    // Written out here because the fixture's Save fills in the referrer that the service accepts.
    const SaveOrder order {service.Url("/v.mp4"), "https://elsewhere.example/", "Browser/2", target, nullptr};
    const SaveResult result = SaveFile(
        program.host(), program.host(), program.host(), order, [](const SaveProgress&) {},
        [] { return SaveStop::No; });
    EXPECT_EQ(result, (SaveResult {SaveState::Failed, SaveFault::Refused, 403}));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(SaveVideo, AFullDiskFailsTheSaveKeepsThePartFileAndLeavesNoTarget)
{
    SmallFilesystem disk(8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    FakeService service({{"/v.mp4", Route()}});
    RealWindow program(service);
    const std::filesystem::path target = disk.Folder() / "video.mp4";
    // The 8 MB disk could hold the 6 MB video, but with 3 MB left the writing fails about
    // half-way, after a useful part has been kept.
    disk.FillLeaving(3 << 20);

    EXPECT_EQ(Save(program, service.Url("/v.mp4"), target).fault, SaveFault::DiskFull);
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_TRUE(std::filesystem::exists(target.string() + ".part"));
    // Measured before the second save, which must ask from exactly this byte on: a part file of
    // 3,000,000 bytes calls for `bytes=3000000-`. Asking from elsewhere would leave a gap or
    // repeat bytes.
    const auto kept = std::filesystem::file_size(target.string() + ".part");
    EXPECT_GT(kept, 0u);

    // Room made, the save goes on from the part file.
    std::filesystem::remove(disk.Folder() / "filler");
    EXPECT_EQ(Save(program, service.Url("/v.mp4"), target).end, SaveState::Done);
    EXPECT_EQ(Read(target), video);
    const auto requests = service.Requests();
    EXPECT_EQ(
        requests.back().headers["range"].toString().toStdString(), "bytes=" + std::to_string(kept) + "-");
}

// The answers that a Play of the test video needs, ending in `file` as the route of the video
// itself. The play address in the last answer leads back to this same service, so a save fetches
// that file. The star at the end of a route stands for parameters that the tests do not fix.
QJsonObject MainSiteRoutes(const QJsonObject& file)
{
    // fromUtf8 copies the text, so the pointer taken from the temporary DeviceIdAnswer() need not
    // outlast the call.
    const auto text = [](const char* body) { return QJsonObject {{"text", QString::fromUtf8(body)}}; };
    return {
        {"/x/frontend/finger/spi", text(DeviceIdAnswer().c_str())},
        {"/x/web-interface/nav",
            text(
                R"({"code":-101,"data":{"wbi_img":{"img_url":"https://a/b/k1.png","sub_url":"https://a/b/k2.png"}}})")},
        {"/x/web-interface/view?bvid=BV117411r7R1",
            text(R"({"code":0,"data":{"bvid":"BV117411r7R1","aid":85440373,
            "title":"要保存的视频","pubdate":1580377255,"owner":{"name":"UP"},"stat":{"view":1},
            "pages":[{"cid":7,"part":"正片"}]}})")},
        {"/x/player/wbi/playurl?bvid=BV117411r7R1&*",
            text(R"({"code":0,"data":{"durl":[{"url":"https://localhost:{port}/saved.mp4"}]}})")},
        {"/saved.mp4", file},
    };
}

// Finds the action by its label, with the single ellipsis character at the end. Another label
// gives null. The action still belongs to the window.
QAction* SaveVideoAction(MainWindow& window)
{
    for (QAction* action : window.actions())
        if (action->text() == QString::fromUtf8("保存视频…"))
            return action;
    return nullptr;
}

// Hidden windows are found as well, since a test may hide the window and expect the program to
// show it again. Null means that there is no such window yet.
SavesWindow* TheSavesWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* saves = dynamic_cast<SavesWindow*>(widget))
            return saves;
    return nullptr;
}

// Plays the video and saves its file as `name` in `folder`; the 下载 window once the save's
// progress shows, or nothing.
SavesWindow* StartSaving(RealWindow& program, const QString& folder, const QString& name)
{
    EXPECT_TRUE(program.Play("BV117411r7R1").isEmpty());
    // Armed before the trigger, which opens the save dialog modally and comes back after the
    // dialog has closed.
    SaveAsInNextDialog(folder, name);
    SaveVideoAction(*program.window)->trigger();
    SavesWindow* saves = TheSavesWindow();
    // Column 2 shows the bytes done and the total. The total, 6 << 20 bytes shown as 6.0 MB, is
    // known once the server has answered, so this ending tells that the transfer is really under
    // way.
    const bool showing = saves != nullptr
        && QTest::qWaitFor([&] { return saves->Rows()[0][2].endsWith(" / 6.0 MB"); }, 10'000);
    return showing ? saves : nullptr;
}

TEST_F(SaveVideo, CtrlSSavesTheFileTheBoxShowsWithTheNameOfTheVideoAndListsIt)
{
    FakeService service(MainSiteRoutes(Route()));
    RealWindow program(service);
    QAction* save = SaveVideoAction(*program.window);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled()) << "nothing to save yet";
    EXPECT_TRUE(program.Play("BV117411r7R1").isEmpty());
    EXPECT_TRUE(save->isEnabled());

    QTemporaryDir folder;
    QString proposed;
    // keyClick below does not return while the dialog is open, so what to do with the dialog is
    // laid down beforehand. The proposed name is read before it is overwritten.
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        dialog->setDirectory(folder.path());
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("saved.mp4");
        // QFileDialog makes accept() protected while QDialog has it public. The call through the
        // base is still virtual, so the file dialog's own checks run.
        static_cast<QDialog*>(dialog)->accept();
    });
    program.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.window)) << "a shortcut reaches the active window";
    QTest::keyClick(program.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(proposed, QString::fromUtf8("要保存的视频.mp4"));

    SavesWindow* saves = TheSavesWindow();
    ASSERT_NE(saves, nullptr);
    EXPECT_TRUE(saves->isVisible());
    // The row may not be there at the first look, hence the guard before row 0. Of a row's columns
    // the tests here read 0 for the file's name, 2 for the bytes, 3 for the speed, 5 for the state
    // and 6 for the phase.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !saves->Rows().empty() && saves->Rows()[0][5] == QString::fromUtf8("已完成"); },
        20'000));
    EXPECT_EQ(saves->Rows()[0][0], "saved.mp4");
    EXPECT_EQ(saves->Rows()[0][2], "6.0 MB / 6.0 MB") << "the last bytes are shown too";
    EXPECT_EQ(Read(folder.filePath("saved.mp4").toStdString()), video) << "sent with the site's referrer";
    EXPECT_TRUE(program.window->isVisible()) << "the window went on working";
    // A picture of the window is written when this variable names a file; when it is unset or
    // empty the step is skipped.
    if (const QString screenshot = qEnvironmentVariable("CLIPSCOPE_SAVES_SCREENSHOT");
        !screenshot.isEmpty()) {
        EXPECT_TRUE(saves->grab().save(screenshot));
    }
}

TEST_F(SaveVideo, ClosingTheWindowDuringASaveAsksAndStopsItOnlyWhenTheUserAgrees)
{
    // The delay slows the answer down, so that the save is still running through both attempts to
    // close the window.
    FakeService service(MainSiteRoutes(Route({{"delay", 30}})));
    RealWindow program(service);
    EXPECT_TRUE(program.Play("BV117411r7R1").isEmpty());
    QTemporaryDir folder;
    SaveAsInNextDialog(folder.path(), "slow.mp4");
    SaveVideoAction(*program.window)->trigger();
    SavesWindow* saves = TheSavesWindow();
    ASSERT_NE(saves, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves->Busy(); }, 5'000));

    QString asked;
    QStringList answers;
    // The question is asked inside close(), which returns after the answer. The texts are copied
    // out while the box is open and compared later.
    WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        asked = box->windowTitle() + ": " + box->text();
        for (QAbstractButton* button : box->buttons())
            answers << button->text();
        box->button(QMessageBox::No)->click();
    });
    program.window->close();
    EXPECT_TRUE(asked.startsWith("Clipscope: ")) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QString::fromUtf8("正在保存")));
    // The order of a message box's buttons depends on the platform's style, so the texts are
    // sorted before they are compared.
    answers.sort();
    EXPECT_EQ(answers, (QStringList {QString::fromUtf8("否(&N)"), QString::fromUtf8("是(&Y)")}))
        << "the toolkit's buttons in the window's language";
    EXPECT_TRUE(program.window->isVisible()) << "the user chose to go on";
    EXPECT_TRUE(saves->Busy());

    WhenModalOpens(
        [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
    program.window->close();
    // The window's going is waited for, because the save has to end first; once it is hidden, the
    // save may no longer be busy. The row then reads 已停止, stopped, and not 已取消, which a press on
    // Cancel gives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.window->isVisible(); }, 5'000));
    EXPECT_FALSE(saves->Busy());
    EXPECT_EQ(saves->Rows()[0][5], QString::fromUtf8("已停止"));
}

// A termination signal is no user at the window: nobody may be there to answer, and what came
// is kept either way.
TEST_F(SaveVideo, SigtermDuringASaveStopsItWithoutAskingAndKeepsWhatCame)
{
    // At 200,000 bytes a second the video needs about 31 seconds, far longer than the 5 allowed
    // for the window to close. The save can therefore not have finished by itself.
    FakeService service(MainSiteRoutes(Route({{"rate", 200'000}})));
    RealWindow program(service);
    QTemporaryDir folder;
    SavesWindow* saves = StartSaving(program, folder.path(), "slow.mp4");
    ASSERT_NE(saves, nullptr);

    // No dialog is the wanted outcome here, so the test looks for one every 10 ms instead of
    // arming an answer. Any box found is both recorded and closed, which keeps a failing run from
    // hanging.
    QStringList asked; // a question would be answered No, so that the window stays
    QTimer watching;
    QObject::connect(&watching, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked << box->text();
            box->button(QMessageBox::No)->click();
        }
    });
    watching.start(10);
    // By default SIGTERM ends the process, and the whole test run with it. The test therefore
    // depends on the program's own handler being installed by now, and the event loop has to run
    // afterwards for the window to close, which qWaitFor sees to.
    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.window->isVisible(); }, 5'000));
    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
    EXPECT_EQ(saves->Rows()[0][5], QString::fromUtf8("已停止"));
    // The part file stays and no file has the target's name, so a later save can go on while
    // nobody takes a piece for the whole video.
    EXPECT_TRUE(std::filesystem::exists(folder.filePath("slow.mp4.part").toStdString()));
    EXPECT_FALSE(std::filesystem::exists(folder.filePath("slow.mp4").toStdString()));
}

// The entries of the context menu that a right-click on `widget` opens, a disabled one marked
// so; the menu is closed again. Empty when no menu opens.
QStringList ContextMenuOf(QWidget* widget)
{
    QStringList entries;
    // The event is sent to the widget directly, with no real pointer involved. It is wrapped in a
    // function because a menu may run modally inside sendEvent, and the reading has to happen
    // while the menu is open.
    const auto rightClick = [widget] {
        const QPoint at(10, 10);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &click);
    };
    ReadMenuOpenedBy(rightClick, [&entries](QMenu& menu) {
        for (const QAction* action : menu.actions())
            if (!action->isSeparator())
                entries << action->text() + (action->isEnabled() ? "" : " (disabled)");
    });
    return entries;
}

TEST_F(SaveVideo, TheDownloadBoxAndThePlayersPictureOfferTheSaveInTheirMenusOnceThereIsAnAddress)
{
    FakeService service(MainSiteRoutes(Route()));
    RealWindow program(service);
    // A text box is a scroll area: clicks on its text reach the viewport, not the box itself, so
    // the event must be sent there.
    QWidget* box = program.window->ControlAs<QPlainTextEdit>(Control::下载地址框)->viewport();
    // The player is made of parts, and a click lands on the part under the pointer. childAt picks
    // the one that a user would hit at this point.
    QWidget* picture = program.window->ControlAs<MediaPlayer>(Control::播放器)->childAt(10, 10);
    ASSERT_NE(picture, nullptr);
    const QString entry = QString::fromUtf8("保存视频…");

    for (QWidget* widget : {box, picture})
        EXPECT_TRUE(ContextMenuOf(widget).contains(entry + " (disabled)"))
            << widget->metaObject()->className();
    EXPECT_TRUE(program.Play("BV117411r7R1").isEmpty());
    // contains() on a string list compares whole entries, so an entry still marked (disabled) does
    // not match the plain text.
    for (QWidget* widget : {box, picture})
        EXPECT_TRUE(ContextMenuOf(widget).contains(entry)) << widget->metaObject()->className();
    QToolButton* button = nullptr;
    // The button has no name to look up, so it is found by its tooltip, which has no ellipsis,
    // unlike the action's label.
    for (auto* part : program.window->findChildren<QToolButton*>())
        if (part->toolTip() == QString::fromUtf8("保存视频"))
            button = part;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->icon().isNull()) << "the bar's button keeps its picture once enabled";
    // filter() looks for a part of an entry, because the box's own copy entry may carry more text,
    // such as a shortcut.
    EXPECT_FALSE(ContextMenuOf(box).filter(QString::fromUtf8("复制")).isEmpty())
        << "the box keeps its own entries";
}

TEST_F(SaveVideo, ASlowServerLeavesTheWindowWorkingAndCancelEndsTheSaveAndDropsWhatCame)
{
    // 6 MB at 200 KB a second: half a minute, unless cancelled.
    FakeService service(MainSiteRoutes(Route({{"rate", 200'000}})));
    RealWindow program(service);
    QTemporaryDir folder;
    SavesWindow* saves = StartSaving(program, folder.path(), "slow.mp4");
    ASSERT_NE(saves, nullptr) << "progress shows";
    EXPECT_EQ(saves->Rows()[0][5], QString::fromUtf8("进行中"));
    EXPECT_TRUE(saves->Rows()[0][3].endsWith("KB/s"));

    // Counts the requests for the video's details, of which a Play makes one. The count goes up by
    // one if the second Play reaches the server during the save.
    const auto detailsAsked = [&] {
        const auto requests = service.Requests();
        return std::count_if(requests.begin(), requests.end(), [](const FakeService::Request& request) {
            return request.target.starts_with("/x/web-interface/view");
        });
    };
    const auto before = detailsAsked();
    EXPECT_TRUE(program.PlayBesideOtherWork("BV117411r7R1")) << "another Play while the save runs";
    EXPECT_EQ(detailsAsked(), before + 1);
    EXPECT_TRUE(saves->Busy());

    // The window's buttons work on the selected row, so a row has to be selected before their
    // state means anything.
    saves->Select(0);
    ASSERT_TRUE(saves->CancelButton()->isEnabled());
    EXPECT_FALSE(saves->RetryButton()->isEnabled());
    QTest::mouseClick(saves->CancelButton(), Qt::LeftButton);
    // Well before the server could have sent the rest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves->Rows()[0][5] == QString::fromUtf8("已取消"); }, 10'000));
    EXPECT_FALSE(saves->Busy());
    EXPECT_FALSE(std::filesystem::exists(folder.filePath("slow.mp4").toStdString()));
    // A cancel drops the part file, whereas a stop by closing the program keeps it. Both leave no
    // file of the target's name.
    EXPECT_FALSE(std::filesystem::exists(folder.filePath("slow.mp4.part").toStdString()));
    EXPECT_FALSE(saves->CancelButton()->isEnabled());
    EXPECT_TRUE(saves->RetryButton()->isEnabled());
}

// What a screen reader hears of `widget` and of everything in it.
QStringList HeardIn(QWidget* widget)
{
    QStringList heard;
    // A lambda cannot call itself by name while its own type is still being deduced, hence the
    // std::function. Names are gathered parent first, then child by child.
    const std::function<void(QAccessibleInterface*, int)> listen
        = [&](QAccessibleInterface* part, int depth) {
              // An interface can be missing for a child, and the depth is limited to seven levels,
              // 0 to 6, so the walk ends on a deep tree.
              if (part == nullptr || depth > 6)
                  return;
              heard << part->text(QAccessible::Name);
              for (int child = 0; child < part->childCount(); ++child)
                  listen(part->child(child), depth + 1);
          };
    listen(QAccessible::queryAccessibleInterface(widget), 0);
    return heard;
}

// Answers each save dialog that opens with the next of `names` in `folder`, and each message box
// with OK, keeping what it said on screen and to a screen reader.
class DialogAnswers {
public:
    DialogAnswers(const QString& folder, QStringList names)
    {
        // A modal dialog runs an event loop of its own, in which this timer goes on firing. An
        // object made before a blocking call therefore answers the dialogs that open during the
        // call. The handler writes to this object's lists, so the object has to stay where it is
        // while the timer runs.
        QObject::connect(&poll_, &QTimer::timeout, [this, folder, names] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown << box->text();
                heard << HeardIn(box);
                box->button(QMessageBox::Ok)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible()) {
                // With no names left the dialog is rejected. A program that kept asking would
                // otherwise keep the caller blocked for good.
                if (answered >= names.size()) {
                    dialog->reject();
                    return;
                }
                dialog->setDirectory(folder);
                // Taking the name moves the count on, so a dialog that asks again after a refusal
                // gets the next name and not the refused one.
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(names[answered++]);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        poll_.start(10);
    }

    QStringList shown;
    QStringList heard;
    // Counts the names handed out; a rejected dialog does not add to it. 0 after an action means
    // that no save dialog was answered.
    qsizetype answered = 0; // dialogs

private:
    // Declared last and so destroyed first: the timer is gone before the lists that its handler
    // writes to.
    QTimer poll_;
};

TEST_F(SaveVideo, TheSaveDialogRefusesAFileThatASaveWritesHereOrInAnotherCopyOfTheProgramAndAsksAgain)
{
    FakeService service(MainSiteRoutes(Route({{"rate", 200'000}})));
    RealWindow program(service);
    QTemporaryDir folder;
    SavesWindow* saves = StartSaving(program, folder.path(), "slow.mp4");
    ASSERT_NE(saves, nullptr);
    // Another copy of the program holds the part file of this one.
    const OpenedPart elsewhere = OpenDiskPartFile(
        folder.filePath("elsewhere.mp4").toStdString(), [](const std::string&) { return true; });
    ASSERT_NE(elsewhere.part, nullptr);

    const QString refusal = QString::fromUtf8("该文件正在下载中，请选择其他文件名");
    for (const QString& busy : {QString("slow.mp4"), QString("elsewhere.mp4")}) {
        SCOPED_TRACE(busy.toStdString());
        // For slow.mp4 the dialog takes that name, the refusal box is answered with OK, and the
        // dialog then gets free.mp4: two names used and one box shown. Nothing is saved to
        // free.mp4, so the name is free again in the second round.
        const DialogAnswers answers(folder.path(), {busy, "free.mp4"});
        // The host is asked for a path directly, with no save behind it. A path that comes back
        // starts nothing, so the window must still hold the one row at the end.
        const auto chosen = program.host().AskSaveFilePath(
            Control::通用对话框, Utf8 {"保存视频"}, folder.filePath("proposed.mp4").toStdString());
        EXPECT_EQ(chosen, std::filesystem::path(folder.filePath("free.mp4").toStdString()));
        EXPECT_EQ(answers.shown, QStringList {refusal});
        EXPECT_TRUE(answers.heard.contains(refusal)) << answers.heard.join('|').toStdString();
        EXPECT_EQ(answers.answered, 2);
    }
    EXPECT_EQ(saves->Rows().size(), 1u);
    EXPECT_EQ(saves->Rows()[0][5], QString::fromUtf8("进行中"));
}

TEST_F(SaveVideo, ASecondCtrlSOfTheVideoAndARetryOntoAFileBeingSavedGoToTheRowThatIsThere)
{
    // Refused first, so that a row of the file ends failed; then served slowly.
    FakeService service(MainSiteRoutes(Route({{"referer", "https://elsewhere.example/"}})));
    RealWindow program(service);
    QTemporaryDir folder;
    EXPECT_TRUE(program.Play("BV117411r7R1").isEmpty());
    SaveAsInNextDialog(folder.path(), "video.mp4");
    SaveVideoAction(*program.window)->trigger();
    SavesWindow* saves = TheSavesWindow();
    ASSERT_NE(saves, nullptr);
    // Both halves are needed: before the row is added the window is not busy either, and the wait
    // would end too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves->Rows().size() == 1 && !saves->Busy(); }, 10'000));

    service.SetRoutes(MainSiteRoutes(Route({{"rate", 200'000}})));
    {
        // In a block of its own, so that its timer stops before the buttons of the window are
        // pressed.
        const DialogAnswers answers(folder.path(), {"video.mp4"});
        SaveVideoAction(*program.window)->trigger();
        EXPECT_EQ(answers.answered, 1) << "the failed row writes nothing: the dialog asks";
    }
    // Row 0 is the refused save and row 1 the running one, both for video.mp4. The steps that
    // follow rely on this order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves->Rows().size() == 2 && saves->Busy(); }, 10'000));

    saves->Select(0);
    ASSERT_TRUE(saves->RetryButton()->isEnabled());
    // Retrying row 0 would write the file that row 1 is writing. The program selects row 1
    // instead, which shows in the Cancel button: it is disabled for a failed row and enabled for a
    // running one. Row 0 keeps its failure.
    QTest::mouseClick(saves->RetryButton(), Qt::LeftButton);
    EXPECT_TRUE(saves->CancelButton()->isEnabled()) << "the row of the save under way is selected";
    EXPECT_TRUE(saves->Rows()[0][5].startsWith(QString::fromUtf8("失败：")));

    // Row 0 is selected and the window hidden again, so that the selection of row 1 and the
    // visible window below can come from the shortcut alone.
    saves->Select(0);
    saves->hide();
    {
        const DialogAnswers answers(folder.path(), {"again.mp4"});
        program.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(program.window));
        // A shortcut of a disabled action does nothing, and the count of dialogs would then be 0
        // for the wrong reason.
        ASSERT_TRUE(QTest::qWaitFor([&] { return SaveVideoAction(*program.window)->isEnabled(); }, 10'000));
        QTest::keyClick(program.window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.answered, 0) << "no dialog for a video being saved";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves->isVisible(); }, 10'000));
    EXPECT_TRUE(saves->CancelButton()->isEnabled());
    EXPECT_EQ(saves->Rows().size(), 2u);
    EXPECT_EQ(saves->Rows()[1][5], QString::fromUtf8("进行中"));
    // Had the dialog been answered after all, a save to this name would have begun and left its
    // part file.
    EXPECT_FALSE(std::filesystem::exists(folder.filePath("again.mp4.part").toStdString()));
}

// The job of a save can begin while its row still shows 等待中, before the window has heard of it;
// a cancel then must wait for the job to end rather than let the row be run again beside it.
TEST(SavesWindowCancel, ASaveCancelledJustAsItBeginsEndsOnlyOnceItsJobHasEnded)
{
    BackgroundWork work;
    SavesWindow saves(work);
    // `running` goes up when a job starts and down when it ends, and `mostAtOnce` keeps its
    // highest value. Two jobs side by side would leave a 2 there, even if both are over by the
    // time it is read.
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    // Two gates between the threads: `begun` tells the test that the job is running, and `release`
    // lets the job end when the test says so.
    std::binary_semaphore begun(0);
    std::binary_semaphore release(0);
    saves.Add(
        {"/videos/v.mp4", "v", [&](const auto&, const auto& stop) {
             mostAtOnce = std::max(mostAtOnce.load(), ++running);
             begun.release();
             release.acquire(); // a network read that notices the cancel late
             --running;
             // `stop` is asked after the release and so after the click on Cancel. A job that was
             // not told of the cancel would end as Stopped and fail the wait for 已取消.
             return SaveEnding {stop() == SaveStop::Cancel ? SaveState::Cancelled : SaveState::Stopped, {}};
         }});
    // Blocks this thread without running its event loop. A qWaitFor would deliver the job's news
    // here, and the row would leave 等待中 before the cancel.
    begun.acquire(); // the window has not yet handled the job's news
    ASSERT_EQ(saves.Rows()[0][5], QString::fromUtf8("等待中"));
    saves.Select(0);
    // Clicked without handling the window's events in between.
    saves.CancelButton()->click();
    EXPECT_TRUE(saves.Busy()) << "its job still runs";
    EXPECT_FALSE(saves.RetryButton()->isEnabled());
    // click() does nothing on a disabled button. If the program enabled it too early, this click
    // would start the job a second time beside the first.
    saves.RetryButton()->click();

    release.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves.Rows()[0][5] == QString::fromUtf8("已取消"); }, 10'000));
    EXPECT_FALSE(saves.Busy());
    EXPECT_EQ(mostAtOnce.load(), 1);
    // The job refers to locals that are declared after `work` and so destroyed before it. The work
    // is stopped while they still exist.
    work.Stop();
}

// However a second save of one file reaches the window, it never runs beside the first.
TEST(SavesWindowCancel, ASecondSaveOfAFileThatASaveWritesGoesToThatRowAndNeverRuns)
{
    BackgroundWork work;
    SavesWindow saves(work);
    std::atomic<int> runs = 0;
    std::binary_semaphore release(0);
    // Both saves of v.mp4 get this job. It captures by reference, so their runs share one count
    // and wait at one gate.
    const auto waiting = [&](const auto&, const auto&) {
        ++runs;
        release.acquire();
        return SaveEnding {SaveState::Done, {}};
    };
    saves.Add({"/videos/v.mp4", "first", waiting});
    // A second save that ends at once. Its finished row gives the selection somewhere to be, away
    // from the running row.
    saves.Add({"/videos/other.mp4", "other", [](const auto&, const auto&) {
                   return SaveEnding {SaveState::Done, {}};
               }});
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.Rows()[1][5] == QString::fromUtf8("已完成"); }, 10'000));
    // Cancel is disabled for the finished row 1, so finding it enabled later proves that the
    // selection moved back to row 0.
    saves.Select(1);
    ASSERT_FALSE(saves.CancelButton()->isEnabled());

    saves.Add({"/videos/v.mp4", "second", waiting});
    EXPECT_EQ(saves.Rows().size(), 2u);
    EXPECT_TRUE(saves.CancelButton()->isEnabled()) << "the row of the save under way is selected";
    // Released once, which is enough for one run. A second run would stay blocked at the gate, and
    // the window would remain busy.
    release.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !saves.Busy(); }, 10'000));
    EXPECT_EQ(runs.load(), 1);
    work.Stop();
}

TEST_F(SaveVideo, RetryAfterARefusalSavesOnceTheServerAgreesAndTheFolderOpens)
{
    // The file server wants a referrer the program does not send: refused, and refused again
    // for the address asked afresh.
    FakeService service(MainSiteRoutes(Route({{"referer", "https://elsewhere.example/"}})));
    RealWindow program(service);
    EXPECT_TRUE(program.Play("BV117411r7R1").isEmpty());
    QTemporaryDir folder;
    SaveAsInNextDialog(folder.path(), "video.mp4");
    SaveVideoAction(*program.window)->trigger();
    SavesWindow* saves = TheSavesWindow();
    ASSERT_NE(saves, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saves->Busy(); }, 10'000));
    const QString refused = QString::fromUtf8("失败：服务器拒绝 (403)，请重新播放该页面后再保存");
    EXPECT_EQ(saves->Rows()[0][5], refused);
    EXPECT_TRUE(HeardIn(saves).contains(refused)) << "a screen reader reads the advice too";
    EXPECT_FALSE(std::filesystem::exists(folder.filePath("video.mp4").toStdString()));

    // The same service changes its answers, so the retry goes to the address it had before and now
    // meets the referrer it sends.
    service.SetRoutes(MainSiteRoutes(Route()));
    saves->Select(0);
    ASSERT_TRUE(saves->RetryButton()->isEnabled());
    EXPECT_FALSE(saves->CancelButton()->isEnabled());
    // The retry reuses row 0 instead of adding a row: the same index goes from the refusal to 已完成.
    QTest::mouseClick(saves->RetryButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves->Rows()[0][5] == QString::fromUtf8("已完成"); }, 20'000));
    EXPECT_EQ(Read(folder.filePath("video.mp4").toStdString()), video);
    EXPECT_FALSE(saves->RetryButton()->isEnabled()) << "nothing to retry once done";

    // Catches the address that the program hands to the desktop, so that no file manager opens. It
    // is the folder that is opened, not the file in it.
    UrlRecorder fileManager;
    ASSERT_TRUE(saves->FolderButton()->isEnabled());
    QTest::mouseClick(saves->FolderButton(), Qt::LeftButton);
    EXPECT_EQ(fileManager.opened, QStringList {QUrl::fromLocalFile(folder.path()).toString()});
}

// A video served as separate picture and sound streams (fragmented MP4, as the service serves
// them), saved with the program's real host: its network client against the fake service over
// TLS, part files on a real file system, and its merger unless the test is of the order of steps.
class SaveSeparateStreams : public testing::Test {
protected:
    // Describes a stream's file to the service. Extra entries are set last and replace a default
    // of the same key, so a test can change the wanted referrer as well as add a rate or a cut.
    static QJsonObject Served(
        const QString& file, std::initializer_list<QPair<QString, QJsonValue>> extra = {})
    {
        QJsonObject route {{"file", file}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}};
        for (const auto& [key, value] : extra)
            route[key] = value;
        return route;
    }

    // Picture and sound get their extras separately, so a test can slow, cut or refuse one stream
    // and leave the other alone. The routes end in a star because StreamAt adds a query to the
    // address.
    QJsonObject Routes(std::initializer_list<QPair<QString, QJsonValue>> pictureExtra = {},
        std::initializer_list<QPair<QString, QJsonValue>> soundExtra = {}) const
    {
        return {
            {"/v/30080.m4s?*", Served(picture, pictureExtra)}, {"/v/30280.m4s?*", Served(sound, soundExtra)}};
    }

    // The target inside a stream's order is left empty. Where each stream is kept follows from the
    // target of the whole save, as PictureFileOf and SoundFileOf show.
    static SaveOrder StreamAt(const FakeService& service, const std::string& target)
    {
        return {service.Url(target) + "?deadline=4102444800", "https://www.bilibili.com/", "Browser/2", {},
            nullptr};
    }

    // Leaving a stream out of the order is how a silent video or a sound alone is asked for. The
    // length given here is the one that the merged file is later measured against.
    static StreamsOrder Order(const FakeService& service, const std::filesystem::path& target,
        bool picture = true, bool sound = true)
    {
        StreamsOrder order {std::nullopt, std::nullopt, target, Seconds};
        if (picture)
            order.picture = StreamAt(service, "/v/30080.m4s");
        if (sound)
            order.sound = StreamAt(service, "/v/30280.m4s");
        return order;
    }

    // The merger is passed apart from the host, so a test can put a FakeMerger in its place while
    // transfers and files stay real. What is saved and reported lands in the fixture's members and
    // carries over to the next call.
    SaveResult Save(
        Host& host, Merger& merger, const StreamsOrder& order,
        const std::function<SaveStop()>& stop = [] { return SaveStop::No; })
    {
        return SaveStreams(
            host, host, host, merger, order, saved,
            [this](const SaveProgress& now) { progress.push_back(now); }, stop);
    }

    // How many requests went out for each stream.
    static std::pair<int, int> Asked(const FakeService& service)
    {
        // The pair starts at zero for both counts. Targets are compared by their beginning because
        // the query follows, and a request that goes on after a break counts as one more.
        std::pair<int, int> asked;
        for (const FakeService::Request& request : service.Requests()) {
            asked.first += request.target.starts_with("/v/30080.m4s") ? 1 : 0;
            asked.second += request.target.starts_with("/v/30280.m4s") ? 1 : 0;
        }
        return asked;
    }

    static bool RangeAskedOf(const FakeService& service, const std::string& target)
    {
        // Held in a variable, so that the search runs over one list; the name of the header is
        // looked up in small letters.
        const auto requests = service.Requests();
        return std::ranges::any_of(requests, [&](const FakeService::Request& request) {
            return request.target.starts_with(target) && request.headers.contains("range");
        });
    }

    // The names of what the folder holds.
    static std::set<std::string> Holding(const std::filesystem::path& folder)
    {
        // Compared whole in the tests, so a leftover part file, note or half-merged file fails
        // them without being named.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // One length for the test streams, the orders and the checks, so that they cannot drift apart.
    static constexpr int Seconds = 4;
    const QString picture = TestPictureStream(TestPicture::Avc, Seconds);
    const QString sound = TestSoundStream(TestSound::Aac, Seconds);
    // Members are initialised in the order of their declaration, so this has to stay below the two
    // paths it measures.
    const std::uint64_t streamBytes = QFileInfo(picture).size() + QFileInfo(sound).size();
    // Passed to each Save. A retry within one test hands back what the attempt before it recorded;
    // a test that wants a fresh start resets it.
    StreamsSaved saved;
    // Grows with each call of Save. A test that looks at the reports of a second attempt clears it
    // first.
    std::vector<SaveProgress> progress;
};

TEST_F(SaveSeparateStreams, ThePictureAndTheSoundComeSideBySideAndBecomeOneFileHoldingBoth)
{
    FakeService service(Routes());
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();

    EXPECT_EQ(Save(program.host(), program.host(), Order(service, target)).end, SaveState::Done);
    // Reads the finished file with the real merger, so the test judges the media in it and not
    // just its size.
    const std::optional<MediaFacts> facts = program.host().Inspect(target);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->pictureStreams, 1);
    EXPECT_EQ(facts->soundStreams, 1);
    EXPECT_NEAR(facts->durationSeconds, Seconds, 0.5);
    EXPECT_EQ(Holding(folder.path().toStdString()), std::set<std::string> {"video.mp4"})
        << "the streams' files and their part files are gone";
    EXPECT_EQ(Asked(service), std::pair(1, 1));

    // Searches from the end, because the last report of a phase is the one that must show it
    // complete. The optional is empty when the phase was not reported at all.
    const auto last = [&](SavePhase phase) {
        const auto found = std::ranges::find_if(
            progress.rbegin(), progress.rend(), [&](const SaveProgress& now) { return now.phase == phase; });
        return found == progress.rend() ? std::optional<SaveProgress>() : *found;
    };
    ASSERT_TRUE(last(SavePhase::Streams).has_value());
    EXPECT_EQ(last(SavePhase::Streams)->done, streamBytes) << "the sum of both";
    EXPECT_EQ(last(SavePhase::Streams)->total, streamBytes);
    ASSERT_TRUE(last(SavePhase::Merge).has_value());
    EXPECT_EQ(last(SavePhase::Merge)->done, last(SavePhase::Merge)->total);
    EXPECT_EQ(progress.back().phase, SavePhase::Merge) << "the merge comes after both streams";
}

TEST_F(SaveSeparateStreams, ABreakInEitherStreamIsTakenUpWhereItBrokeOff)
{
    for (const bool pictureBreaks : {true, false}) {
        SCOPED_TRACE(pictureBreaks ? "the picture breaks" : "the sound breaks");
        // Each stream is longer than the cut by less than 20,000 bytes, so one break and one
        // further request complete it: about 6 KB remain of the smaller and 17 KB of the larger.
        const QPair<QString, QJsonValue> breaks {"cut-after", 20'000}; // of some 26 KB and 37 KB
        FakeService service(pictureBreaks ? Routes({breaks}) : Routes({}, {breaks}));
        RealWindow program(service);
        QTemporaryDir folder;
        const std::filesystem::path target = folder.filePath("video.mp4").toStdString();

        EXPECT_EQ(Save(program.host(), program.host(), Order(service, target)).end, SaveState::Done);
        EXPECT_TRUE(RangeAskedOf(service, pictureBreaks ? "/v/30080.m4s" : "/v/30280.m4s"));
        // The stream that did not break must not be asked for again: a break in one has to leave
        // the other's transfer alone.
        EXPECT_FALSE(RangeAskedOf(service, pictureBreaks ? "/v/30280.m4s" : "/v/30080.m4s"));
        const std::optional<MediaFacts> facts = program.host().Inspect(target);
        ASSERT_TRUE(facts.has_value());
        // Each stream is measured by itself. A piece lost from the sound would not show in the
        // length of the whole file if the picture still ran its full time.
        EXPECT_EQ(facts->streamSeconds.size(), 2u);
        for (const double seconds : facts->streamSeconds)
            EXPECT_NEAR(seconds, Seconds, 0.5);
    }
}

TEST_F(SaveSeparateStreams, ASilentVideoIsItsPictureAlone)
{
    FakeService service(Routes());
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("silent.mp4").toStdString();

    EXPECT_EQ(Save(program.host(), program.host(), Order(service, target, true, false)).end, SaveState::Done);
    const std::optional<MediaFacts> facts = program.host().Inspect(target);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->pictureStreams, 1);
    EXPECT_EQ(facts->soundStreams, 0);
    EXPECT_EQ(Asked(service), std::pair(1, 0));
    EXPECT_EQ(Holding(folder.path().toStdString()), std::set<std::string> {"silent.mp4"});
    // The Streams phase sums up two transfers and would mean nothing for one.
    EXPECT_TRUE(std::ranges::none_of(progress, [](const SaveProgress& now) {
        return now.phase == SavePhase::Streams;
    })) << "one stream transfers as one file does";
}

// The merge of a long picture reads it in many steps, and a cancel ends it between two.
TEST_F(SaveSeparateStreams, CancelDuringTheMergeLeavesNothing)
{
    // A minute of a larger picture gives the merge enough to read that it is still running when
    // the cancel reaches it. The sound stays at four seconds, as the merge is not meant to finish.
    const QString longPicture = TestPictureStream(TestPicture::Avc, 60, "640x360");
    FakeService service({{"/v/30080.m4s?*", Served(longPicture)}, {"/v/30280.m4s?*", Served(sound)}});
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    std::atomic<int> mergeReports = 0;
    // Called directly instead of through Save, because the stop has to depend on what the progress
    // callback has seen: the first report of the merge turns the answer to Cancel.
    const SaveResult result = SaveStreams(
        program.host(), program.host(), program.host(), program.host(), Order(service, target), saved,
        [&](const SaveProgress& now) { mergeReports += now.phase == SavePhase::Merge ? 1 : 0; },
        [&] { return mergeReports > 0 ? SaveStop::Cancel : SaveStop::No; });
    EXPECT_EQ(result.end, SaveState::Cancelled);
    EXPECT_GT(mergeReports.load(), 0) << "cancelled during the merge";
    // Both streams were whole by then, yet they go too: a cancel gives up the save, while a failed
    // merge keeps them for a retry.
    EXPECT_EQ(Holding(folder.path().toStdString()), std::set<std::string> {});
}

TEST_F(SaveSeparateStreams, CancelWhileAStreamIsComingRemovesBothStreamsAndTheirParts)
{
    // The sound is whole at once; the picture comes slowly.
    FakeService service(Routes({{"rate", 20'000}}));
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    // A stream has its own name once it is whole and ends in .part until then, so the existence of
    // this file means that the sound is complete.
    const auto soundWhole = [&] { return std::filesystem::exists(SoundFileOf(target)); };
    FakeMerger merger;
    // The cancel comes with one stream finished and the other in the middle, so both kinds of file
    // have to be cleared away. At 20,000 bytes a second the picture's 26 KB or so need more than a
    // second.
    EXPECT_EQ(Save(program.host(), merger, Order(service, target),
                  [&] { return soundWhole() ? SaveStop::Cancel : SaveStop::No; })
                  .end,
        SaveState::Cancelled);
    EXPECT_TRUE(merger.MergeOrders().empty());
    EXPECT_EQ(Holding(folder.path().toStdString()), std::set<std::string> {});
}

TEST_F(SaveSeparateStreams, AFailedStreamEndsTheOtherAndTheSaveSaysWhy)
{
    // The sound is refused at once while the picture is still coming slowly.
    FakeService service(Routes({{"rate", 20'000}}, {{"referer", "https://elsewhere.example/"}}));
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    FakeMerger merger;
    const SaveResult result = Save(program.host(), merger, Order(service, target));
    // The result is the refusal of the sound. The picture was merely stopped because of it, and
    // that must not hide the reason.
    EXPECT_EQ(result, (SaveResult {SaveState::Failed, SaveFault::Refused, 403}));
    EXPECT_TRUE(merger.MergeOrders().empty());
    EXPECT_TRUE(std::filesystem::exists(PictureFileOf(target).string() + ".part"))
        << "the picture stopped where it was, to go on from there";
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(SaveSeparateStreams, AMergedFileThatLacksAStreamOrTimeIsRemovedAndTheStreamsAreKept)
{
    FakeService service(Routes());
    RealWindow program(service);
    const MediaFacts whole {1, 1, Seconds, {Seconds, Seconds}, "avc1"};
    // Each answer gives the number of pictures and of sounds, the length of the whole and the
    // length of each stream. The order asks for one of each at 4 seconds. A sound of 2.5 seconds
    // or a picture of 6 is more than a second off, and no facts at all means a file that could not
    // be read as media.
    const struct {
        const char* what;
        std::optional<MediaFacts> facts;
    } cases[] = {
        {"no media", std::nullopt},
        {"no sound", MediaFacts {1, 0, Seconds, {Seconds}, "avc1"}},
        {"the sound cut short", MediaFacts {1, 1, Seconds, {Seconds, Seconds - 1.5}, "avc1"}},
        {"a picture too long", MediaFacts {1, 1, Seconds + 2, {Seconds + 2, Seconds}, "avc1"}},
        {"two pictures", MediaFacts {2, 1, Seconds, {Seconds, Seconds, Seconds}, "avc1"}},
    };
    for (const auto& [what, facts] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir folder;
        const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
        FakeMerger merger;
        // The fake answers the check that follows the merge, so the program meets a bad file
        // although the merge itself reported no failure.
        merger.InspectAnswers(facts);
        // The folder is new for each case, so the record of streams saved in the last one must not
        // carry over.
        saved = {};
        const SaveResult result = Save(program.host(), merger, Order(service, target));
        EXPECT_EQ(result.fault, SaveFault::Incomplete);
        EXPECT_EQ(FaultWords(result.fault, result.status).bytes, "合并后的文件不完整");
        // The check is made on the file under the target's name, once. That file is gone
        // afterwards, as the folder's contents show.
        EXPECT_EQ(merger.InspectedFiles(), std::vector {target});
        EXPECT_EQ(Holding(folder.path().toStdString()),
            (std::set<std::string> {"video.mp4.audio.m4s", "video.mp4.video.m4s"}));
    }
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    FakeMerger merger;
    // 4.9 and 3.1 seconds are each 0.9 away from the 4 asked for, so differences in both
    // directions are accepted.
    merger.InspectAnswers(MediaFacts {1, 1, Seconds + 0.9, {Seconds + 0.9, Seconds - 0.9}, "avc1"});
    EXPECT_EQ(Save(program.host(), merger, Order(service, target)).end, SaveState::Done)
        << "within a second of the video's time";
}

TEST_F(SaveSeparateStreams, ARetryOfAFailedMergeMergesTheStreamsAlreadyWholeAskingForNothing)
{
    FakeService service(Routes());
    RealWindow program(service);
    QTemporaryDir folder;
    const std::filesystem::path target = folder.filePath("video.mp4").toStdString();
    FakeMerger merger;
    // Only the merge fails; both streams have come in full by then, which the counts of requests
    // confirm.
    merger.MergeAnswers(MergeOutcome::CannotWrite);
    const SaveResult failed = Save(program.host(), merger, Order(service, target));
    EXPECT_EQ(failed.fault, SaveFault::CannotWrite);
    EXPECT_EQ(Asked(service), std::pair(1, 1));

    merger.MergeAnswers(MergeOutcome::Done);
    merger.InspectAnswers(MediaFacts {1, 1, Seconds, {Seconds, Seconds}, "avc1"});
    // Cleared so that the check below covers the second attempt alone; the first one did report
    // its streams.
    progress.clear();
    EXPECT_EQ(Save(program.host(), merger, Order(service, target)).end, SaveState::Done);
    EXPECT_EQ(Asked(service), std::pair(1, 1)) << "no stream asked for again";
    ASSERT_EQ(merger.MergeOrders().size(), 2u);
    // The picture goes in before the sound, and both come from the files that the first attempt
    // left.
    EXPECT_EQ(merger.MergeOrders()[1].inputs, (std::vector {PictureFileOf(target), SoundFileOf(target)}));
    EXPECT_EQ(merger.MergeOrders()[1].target, target);
    EXPECT_TRUE(
        std::ranges::all_of(progress, [](const SaveProgress& now) { return now.phase == SavePhase::Merge; }));
    EXPECT_EQ(Holding(folder.path().toStdString()), std::set<std::string> {"video.mp4"});
}

TEST_F(SaveSeparateStreams, AFullDiskDuringTheMergeKeepsTheStreamsAndARetryMergesOnly)
{
    SmallFilesystem disk(8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    FakeService service(Routes());
    RealWindow program(service);
    const std::filesystem::path target = disk.Folder() / "video.mp4";
    // Room for the streams and half a merged file more.
    disk.FillLeaving(streamBytes + streamBytes / 2);

    const SaveResult full = Save(program.host(), program.host(), Order(service, target));
    EXPECT_EQ(full, (SaveResult {SaveState::Failed, SaveFault::DiskFull, 0}));
    EXPECT_EQ(FaultWords(full.fault, full.status).bytes, "磁盘空间不足");
    EXPECT_EQ(Holding(disk.Folder()),
        (std::set<std::string> {"filler", "video.mp4.audio.m4s", "video.mp4.video.m4s"}))
        << "no target, no half-written file";

    // With the filler gone the same order can be merged. The requests stay at one for each stream,
    // counted over both attempts.
    std::filesystem::remove(disk.Folder() / "filler");
    EXPECT_EQ(Save(program.host(), program.host(), Order(service, target)).end, SaveState::Done);
    EXPECT_EQ(Asked(service), std::pair(1, 1)) << "merged only";
    const std::optional<MediaFacts> facts = program.host().Inspect(target);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->soundStreams, 1);
    EXPECT_EQ(Holding(disk.Folder()), std::set<std::string> {"video.mp4"});
}

// The address box's video, as a Play of separate streams leaves it to be saved.
VideoToSave StreamsToSave(const FakeService& service, bool withSound = true)
{
    // Filled by hand, so that no Play is needed. The picture's address is also the video's own
    // address, and the sound is an optional part of `streams`.
    VideoToSave video;
    video.address = service.Url("/v/30080.m4s") + "?deadline=4102444800";
    video.referrer = "https://www.bilibili.com/";
    video.userAgent = "Browser/2";
    video.naming = {"分开的画面与声音", 0, "", video.address};
    // The length matches that of the test streams; another value would make the merged file fail
    // its check.
    video.streams = SeparateStreams {std::nullopt, 4};
    if (withSound)
        video.streams->sound = StreamAddress {service.Url("/v/30280.m4s") + "?deadline=4102444800", nullptr};
    return video;
}

// Answers the next save dialog with the name it proposes, in `folder`, and keeps that name.
void AcceptTheProposedNameIn(const QTemporaryDir& folder, QString& proposed)
{
    // Returns before the dialog opens and keeps references, so `folder` and `proposed` must
    // outlive the dialog. The name is left as proposed, which puts the proposal itself to the
    // test.
    WhenModalOpens([&folder, &proposed](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        dialog->setDirectory(folder.path());
        static_cast<QDialog*>(dialog)->accept();
    });
}

TEST_F(SaveSeparateStreams, SavingTheVideoProposesAnMp4AndListsOneRowThatEndsInOneFile)
{
    // Slowed down so that the phase stays on the row long enough to be seen; at full speed the
    // streams could be done before the first look.
    FakeService service(Routes({{"rate", 100'000}}));
    RealWindow program(service);
    QTemporaryDir folder;
    QString proposed;
    AcceptTheProposedNameIn(folder, proposed);
    // One host fills the seven roles of the call below. The call needs its leading `::` because a
    // plain SaveVideo here would mean the test fixture of that name.
    Host& host = program.host();
    ::SaveVideo(host, host, host, host, host, host, host, StreamsToSave(service));
    EXPECT_EQ(proposed, QString::fromUtf8("分开的画面与声音.mp4"));
    SavesWindow* saves = TheSavesWindow();
    ASSERT_NE(saves, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saves->Rows().empty(); }, 10'000));
    const QString both = QString::fromUtf8("视频 / 音频");
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves->Rows()[0][6] == both; }, 10'000));
    EXPECT_TRUE(HeardIn(saves).contains(both)) << "a screen reader hears the phase too";
    // The total of both streams is some tens of kilobytes, so the row counts in KB where the
    // one-file tests show MB.
    EXPECT_TRUE(saves->Rows()[0][2].endsWith(" KB")) << saves->Rows()[0][2].toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves->Rows()[0][5] == QString::fromUtf8("已完成"); }, 30'000));
    EXPECT_EQ(saves->Rows().size(), 1u);
    EXPECT_EQ(saves->Rows()[0][0], QString::fromUtf8("分开的画面与声音.mp4"));
    EXPECT_EQ(saves->Rows()[0][6], "") << "no phase once done";
    const auto* list = saves->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    // A column narrower than its text would cut the name short, so the width is compared with that
    // of the drawn text.
    EXPECT_GE(list->header()->sectionSize(0), list->fontMetrics().horizontalAdvance(saves->Rows()[0][0]))
        << "the file's name shows whole beside the other columns";
    const std::filesystem::path target = folder.filePath(proposed).toStdString();
    const std::optional<MediaFacts> facts = host.Inspect(target);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(std::pair(facts->pictureStreams, facts->soundStreams), std::pair(1, 1));
}

TEST_F(SaveSeparateStreams, SavingTheSoundGivesAnM4aOfTheSoundAlone)
{
    FakeService service(Routes());
    RealWindow program(service);
    QTemporaryDir folder;
    QString proposed;
    AcceptTheProposedNameIn(folder, proposed);
    Host& host = program.host();
    // Given the same video as the save above, but only the sound is wanted: the picture's address
    // must not be asked for, and the proposed ending changes from .mp4 to .m4a.
    SaveAudio(host, host, host, host, host, host, host, StreamsToSave(service));
    EXPECT_EQ(proposed, QString::fromUtf8("分开的画面与声音.m4a"));
    SavesWindow* saves = TheSavesWindow();
    ASSERT_NE(saves, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !saves->Rows().empty() && saves->Rows()[0][5] == QString::fromUtf8("已完成"); },
        30'000));
    const std::filesystem::path target = folder.filePath(proposed).toStdString();
    const std::optional<MediaFacts> facts = host.Inspect(target);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(std::pair(facts->pictureStreams, facts->soundStreams), std::pair(0, 1));
    EXPECT_NEAR(facts->durationSeconds, Seconds, 0.5);
    EXPECT_EQ(Asked(service), std::pair(0, 1));
    // One stream leaves no second file behind, so the folder holds the .m4a alone.
    EXPECT_EQ(Holding(folder.path().toStdString()), std::set<std::string> {proposed.toStdString()});
}

TEST(SaveAudio, AVideoOfOneFileOrWithoutSoundHasNoSoundToSave)
{
    FakeService service({});
    RealWindow program(service);
    const VideoToSave silent = StreamsToSave(service, false);
    VideoToSave oneFile = StreamsToSave(service);
    // Without `streams` the video is a single file, in which the sound cannot be fetched by
    // itself.
    oneFile.streams.reset();
    QTemporaryDir folder;
    // Ready to answer, so that a dialog opened by mistake is counted instead of blocking the test.
    const DialogAnswers answers(folder.path(), {"sound.m4a"});
    Host& host = program.host();
    for (const VideoToSave& video : {silent, oneFile})
        SaveAudio(host, host, host, host, host, host, host, video);
    EXPECT_EQ(answers.answered, 0) << "no dialog";
    const SavesWindow* saves = TheSavesWindow();
    // Both outcomes are right: no window was made, or one exists without a row.
    EXPECT_TRUE(saves == nullptr || saves->Rows().empty());
}

// Each phase of a save of separate streams as its row shows it, on screen and to a screen reader.
TEST(SavesWindowPhases, TheRowShowsThePictureAndSoundComingThenTheMergeThenNoPhase)
{
    BackgroundWork work;
    SavesWindow saves(work);
    std::binary_semaphore shown(0);
    // The job waits here after each report, which holds the row in one phase until the test has
    // looked at it.
    std::binary_semaphore next(0);
    saves.Add({"/videos/v.mp4", "v", [&](const auto& report, const auto&) {
                   report(SaveProgress {1 << 20, 3 << 20, SavePhase::Streams});
                   shown.release();
                   next.acquire();
                   // The window takes reports at a limited pace. Sent straight after the first,
                   // the merge's report could be passed over, and the job then waits without
                   // sending another.
                   std::this_thread::sleep_for(
                       std::chrono::milliseconds(150)); // past the window's report pace
                   report(SaveProgress {2 << 20, 4 << 20, SavePhase::Merge});
                   shown.release();
                   next.acquire();
                   return SaveEnding {SaveState::Done, {}};
               }});
    // Phase and bytes are compared in one look, so the bytes of one phase beside the name of the
    // other do not pass.
    const auto shows = [&](const QString& phase, const QString& bytes) {
        return QTest::qWaitFor(
            [&] { return saves.Rows()[0][6] == phase && saves.Rows()[0][2] == bytes; }, 10'000);
    };
    shown.acquire();
    EXPECT_TRUE(shows(QString::fromUtf8("视频 / 音频"), "1.0 MB / 3.0 MB"));
    EXPECT_TRUE(HeardIn(&saves).contains(QString::fromUtf8("视频 / 音频")));
    EXPECT_EQ(saves.Rows()[0][5], QString::fromUtf8("进行中"));
    next.release();
    shown.acquire();
    EXPECT_TRUE(shows(QString::fromUtf8("合并"), "2.0 MB / 4.0 MB")) << "the merge's own progress";
    EXPECT_TRUE(HeardIn(&saves).contains(QString::fromUtf8("合并")));
    next.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves.Rows()[0][5] == QString::fromUtf8("已完成"); }, 10'000));
    EXPECT_EQ(saves.Rows()[0][6], "");
    // The job refers to the two semaphores, which are destroyed before `work`, so the work is
    // stopped while they still exist.
    work.Stop();
}

} // namespace
