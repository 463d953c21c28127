// The comment list's further pages, its copy and its export, in the real window against the fake
// service over TLS: scrolled to its end as a user scrolls, read back as a user sees it.
#include "app/BackgroundWork.h"
#include "support/FakeService.h"
#include "support/MainSiteComments.h"
#include "support/Modal.h"
#include "support/RealWindow.h"
#include "support/ServiceTargets.h"
#include "support/SmallFilesystem.h"
#include "ui/CommentList.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace {

using nlohmann::json;
using testing::ElementsAre;
using testing::ElementsAreArray;

const QString Video = CommentedVideo;

// Open comes first in each test: it starts the service with the given pages, plays the video,
// which lists the first page, and finds the list that the other helpers read.
class CommentPages : public testing::Test {
protected:
    void Open(const std::vector<QJsonObject>& pages)
    {
        service = std::make_unique<FakeService>(VideoWithComments(pages));
        program = std::make_unique<RealWindow>(*service);
        EXPECT_TRUE(program->Play(Video).isEmpty());
        list = program->window->ControlAs<CommentList>(Control::超级列表框1);
        ASSERT_NE(list, nullptr);
    }

    // Drags the bar to its end, as a user scrolls, and waits for what that asked for.
    void ScrollToTheEnd()
    {
        // Triggers the bar's action, as a user's drag to the end would, instead of setting its
        // value. The wait also ends at once when the scroll asked for nothing, so the helper
        // serves to show that no work follows.
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !program->CommentWorkRunning(); }, 10'000));
    }

    int PageRequests() const
    {
        // Counts the first page's request too, so a test compares the count before and after a
        // step.
        int count = 0;
        for (const FakeService::Request& request : service->Requests())
            count += request.target.starts_with("/x/v2/reply") ? 1 : 0;
        return count;
    }

    std::vector<std::string> Column(int column) const
    {
        // Read from the list's rows from top to bottom, as shown, and not from the store behind
        // them.
        std::vector<std::string> cells;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            cells.push_back(list->topLevelItem(row)->text(column).toStdString());
        return cells;
    }

    // Declared before the window, which is made from a reference to it, and so destroyed after it.
    std::unique_ptr<FakeService> service;
    std::unique_ptr<RealWindow> program;
    CommentList* list = nullptr;
};

// Both ends count: from 1 to 3 gives "1", "2", "3".
std::vector<std::string> Counting(int from, int to)
{
    std::vector<std::string> numbers;
    for (int number = from; number <= to; ++number)
        numbers.push_back(std::to_string(number));
    return numbers;
}

TEST_F(CommentPages, ScrollingToTheEndAppendsTheNextPagesWithoutRepeatsUntilAllAreThere)
{
    // 45 in all; page 2 repeats the last two of page 1, as the service's pages move.
    Open({PageAnswer(1, 45, Replies(1, 20)), PageAnswer(2, 45, Replies(19, 38)),
        PageAnswer(3, 45, Replies(39, 45))});
    // The first page fills 20 rows. The second brings 19 to 38, of which 19 and 20 are already
    // there, so 18 are added and the list has 38; the third adds 39 to 45 and reaches the total.
    EXPECT_EQ(list->topLevelItemCount(), 20);
    EXPECT_EQ(list->Status(), QString());
    ScrollToTheEnd();
    EXPECT_EQ(list->topLevelItemCount(), 38);
    ScrollToTheEnd();
    EXPECT_THAT(Column(0), ElementsAreArray(Counting(1, 45))) << "the first column goes on counting";
    std::vector<std::string> texts;
    for (int id = 1; id <= 45; ++id)
        texts.push_back("第 " + std::to_string(id) + " 条评论");
    EXPECT_THAT(Column(1), ElementsAreArray(texts)) << "in the service's order, each once";
    // The store keeps texts, authors, avatars and facts side by side under the same index, so each
    // must grow by the same rows. Index 44 is comment 45, whose likes are ten times its number,
    // 450.
    const CommentStore& store = program->state.comments;
    EXPECT_EQ(store.CommentTexts, texts);
    EXPECT_EQ(store.CommentAuthors.size(), 45u);
    EXPECT_EQ(store.CommentAvatars.size(), 45u);
    EXPECT_EQ(store.CommentAuthors[44], "作者45");
    EXPECT_EQ(store.facts[44].likes, 450);
    EXPECT_EQ(list->Status(), QString::fromUtf8("已加载全部 45 条评论"));
    // The picture is saved only when the variable names a file; otherwise the test leaves none
    // behind.
    if (const QString screenshot = qEnvironmentVariable("CLIPSCOPE_COMMENTS_SCREENSHOT");
        !screenshot.isEmpty()) {
        EXPECT_TRUE(program->window->grab().save(screenshot));
    }

    // With 45 of 45 listed, another scroll to the end must leave the number of requests as it is.
    const int asked = PageRequests();
    ScrollToTheEnd();
    EXPECT_EQ(PageRequests(), asked) << "nothing is asked once all are there";
}

// The short-video section's list, type 5 and its floors, goes on the same way; its rows are read
// as its first page's are, the floors as the service gives them.
TEST(ShortVideoCommentPages, ScrollingToTheEndAppendsTheNextPageAsTheFirstIsListed)
{
    // Builds one page of replies numbered `from` to `to`, each with a floor equal to its id. The
    // total is 25 on either page.
    const auto page = [](int number, int from, int to) {
        json replies = json::array();
        for (int id = from; id <= to; ++id)
            replies.push_back({{"rpid", id}, {"floor", id}, {"ctime", 1500000000}, {"like", 1},
                {"content", {{"message", "短评 " + std::to_string(id)}}},
                {"member", {{"uname", "u"}, {"avatar", ""}}}});
        return JsonText(
            {{"code", 0}, {"data", {{"page", {{"num", number}, {"count", 25}}}, {"replies", replies}}}});
    };
    // Only these three addresses have answers: the video's details, the first page of replies, and
    // page 2 under the type and order that the section's list is expected to ask for.
    FakeService service({
        {DetailTarget("9"),
            QJsonObject {{"text",
                R"({"message":"success","data":{"item":{"watched_num":5,"description":"d"},"user":{"name":"n"}}})"}}},
        {RepliesTarget("9"), page(1, 1, 20)},
        {"/x/v2/reply?type=5&pn=2&oid=9&sort=1", page(2, 18, 25)},
    });
    RealWindow program(service);
    EXPECT_TRUE(program.Play("9").isEmpty());
    auto* list = program.window->ControlAs<CommentList>(Control::超级列表框1);
    ASSERT_EQ(list->topLevelItemCount(), 20);
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.CommentWorkRunning(); }, 10'000));
    // 20 rows and the 8 of the second page make 28, less the three repeats.
    ASSERT_EQ(list->topLevelItemCount(), 25) << "18, 19 and 20 came again and are listed once";
    // Row 20 counts from zero and is the first of the new ones. Its floor is 21, since 18 to 20
    // were left out.
    EXPECT_EQ(list->topLevelItem(20)->text(0), "21");
    EXPECT_EQ(list->topLevelItem(24)->text(1), QString::fromUtf8("短评 25"));
    EXPECT_EQ(program.state.comments.CommentTexts.size(), 25u);
    EXPECT_EQ(list->Status(), QString::fromUtf8("已加载全部 25 条评论"));
}

TEST_F(CommentPages, TheKeyboardOntoTheLastRowAsksForTheNextPage)
{
    Open({PageAnswer(1, 40, Replies(1, 20)), PageAnswer(2, 40, Replies(21, 40))});
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    // The End key makes the last row the current one. The next page has to be asked for although
    // nobody touched the scroll bar.
    QTest::keyClick(list, Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !program->CommentWorkRunning(); }, 10'000));
    EXPECT_EQ(list->topLevelItemCount(), 40);
}

TEST_F(CommentPages, TheLineBelowTheListSaysWhyNoMoreCame)
{
    struct Case {
        QJsonObject secondPage;
        const char* status;
    };
    const QJsonObject refusedWithRetryAfter {
        {"status", 412}, {"text", "<html>412</html>"}, {"headers", QJsonObject {{"Retry-After", "45"}}}};
    // The second page decides the line. An empty page with a count of 0 asks for a sign-in, while
    // an empty one that still counts 3000 means the end, with the 20 rows there are. A refusal
    // names the seconds of its Retry-After, 45 here, or 30 where the answer has none. The
    // service's own message is shown for 12002, and a failure without a message offers another
    // try.
    for (const Case& c : {
             Case {JsonText({{"code", 0},
                       {"data", {{"page", {{"num", 0}, {"size", 0}, {"count", 0}}}, {"replies", nullptr}}}}),
                 "登录后可查看更多评论"},
             Case {refusedWithRetryAfter, "请求过于频繁，请稍后再试（45 秒）"},
             Case {JsonText({{"code", -352}, {"message", "-352"}, {"data", nullptr}}),
                 "请求过于频繁，请稍后再试（30 秒）"},
             Case {
                 JsonText({{"code", 12002}, {"message", "评论区已关闭"}, {"data", nullptr}}), "评论区已关闭"},
             Case {JsonText({{"code", -500}, {"data", nullptr}}), "加载失败，滚动到底部重试"},
             Case {PageAnswer(2, 3000, {}), "已加载全部 20 条评论"},
         }) {
        Open({PageAnswer(1, 3000, Replies(1, 20)), c.secondPage});
        // Made before the scroll, so that it catches a box opened at any time during the load. The
        // reason belongs in the line, and a box would interrupt the user.
        MessageBoxAnswerer noBoxes;
        ScrollToTheEnd();
        EXPECT_EQ(list->Status(), QString::fromUtf8(c.status));
        EXPECT_EQ(list->topLevelItemCount(), 20) << c.status;
        EXPECT_EQ(program->state.comments.CommentTexts.size(), 20u) << "the line is no row of the store";
        EXPECT_TRUE(noBoxes.texts.isEmpty()) << c.status;
    }
}

// The line has a place of its own below the rows, in the list's place: a screen reader finds it
// among the window's parts and reads what it says now, and the last row stays whole above it.
TEST_F(CommentPages, TheStatusLineIsAPartOfTheWindowBelowEveryRowThatAScreenReaderReads)
{
    Open({PageAnswer(1, 3000, Replies(1, 20)),
        JsonText({{"code", 12002}, {"message", "评论区已关闭"}, {"data", nullptr}})});
    // Taken while the line is still hidden, when the list has the whole place to itself; the
    // checks below compare with it.
    const QRect place = list->geometry();
    ScrollToTheEnd();
    ASSERT_EQ(list->Status(), QString::fromUtf8("评论区已关闭"));

    // Found by its object name, as the label belongs to the window and not to the list.
    auto* found = program->window->findChild<QLabel*>(QString::fromUtf8("评论状态"));
    ASSERT_NE(found, nullptr);
    QLabel& line = *found;
    EXPECT_TRUE(line.isVisible());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(program->window);
    // Goes through the window's accessible children, the way a screen reader does; a label that is
    // only drawn would not be found here.
    QAccessibleInterface* heard = nullptr;
    for (int child = 0; child < window->childCount(); ++child)
        if (window->child(child)->object() == &line)
            heard = window->child(child);
    ASSERT_NE(heard, nullptr) << "the window lists the line among its parts";
    EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8("评论区已关闭"));
    EXPECT_FALSE(heard->state().invisible);
    // The interface found above is asked again, not looked up anew: it has to follow the label's
    // text.
    list->ShowStatus(QString::fromUtf8("加载失败，滚动到底部重试"));
    EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8("加载失败，滚动到底部重试"))
        << "as it changes";

    // Together the two rectangles cover exactly the former place, and the next check shows that
    // they do not overlap, so the list gave up just the height of the line.
    EXPECT_EQ(list->geometry().united(line.geometry()), place) << "the two share the list's place";
    EXPECT_FALSE(list->geometry().intersects(line.geometry()));
    EXPECT_GT(line.geometry().top(), list->geometry().bottom()) << "the line is below the rows";
    list->scrollToBottom();
    // Scrolled to the bottom, the last row must lie inside the viewport, which fails if the line
    // merely covers the list's lower edge.
    const QRect lastRow = list->visualItemRect(list->topLevelItem(list->topLevelItemCount() - 1));
    EXPECT_TRUE(list->viewport()->rect().contains(lastRow)) << "the last row shows whole";

    // An empty status hides the line.
    list->ShowStatus({});
    EXPECT_FALSE(line.isVisible());
    EXPECT_EQ(list->geometry(), place) << "the list takes its whole place back";
}

TEST_F(CommentPages, CtrlCCopiesTheSelectedCommentsWhole)
{
    Open({PageAnswer(1, 3, {{1, "第一行\n第二行"}, {2, "不选"}, {3, "最后, 一条"}})});
    {
        // Needed only while the rows are being selected, and gone before the copy.
        MessageBoxAnswerer severalRowsWarned; // as the list warns of a selection of several rows
        list->topLevelItem(0)->setSelected(true);
        // The middle comment stays unselected, so a copy of all the rows would show.
        list->topLevelItem(2)->setSelected(true);
    }
    list->setFocus();
    // Emptied first, so that text left from an earlier copy cannot pass for this one.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // The comments are joined by line breaks, and the break inside the first one is kept, which
    // gives three lines for two comments.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return QGuiApplication::clipboard()->text() == QString::fromUtf8("第一行\n第二行\n最后, 一条");
        },
        5'000))
        << QGuiApplication::clipboard()->text().toStdString();
}

// Chooses `entry` in the list's menu, as a right-click and a click on it would.
void ChooseInMenu(CommentList* list, const QString& entry)
{
    // The timer is gone when this function returns, so the menu has to open and be answered while
    // sendEvent is still at work, in the event loop the menu runs.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Stopped before anything is triggered: the action may open a dialog with an event
            // loop of its own, in which the timer would fire again.
            poll.stop();
            for (QAction* action : menu->actions())
                if (action->text().startsWith(entry)) {
                    // Closed before the action runs, so that the menu is no longer the active
                    // popup when a dialog opens.
                    menu->close();
                    action->trigger();
                    return;
                }
            // Without a matching entry the menu is closed as well; left open, it would hold up the
            // test.
            menu->close();
        }
    });
    poll.start(10);
    const QPoint at(20, 20);
    // The event carries both positions: the one within the viewport, for finding the row, and the
    // one on the screen, for placing the menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &click);
}

Bytes Read(const QString& path)
{
    // Read as binary, so that byte-order marks and line ends arrive untouched. A file that cannot
    // be opened gives no bytes.
    std::ifstream file(path.toStdString(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// The comma, the quotes and the line break need quoting in CSV. "=1+1" and "-2" begin like
// formulas to a spreadsheet, and the emoji needs four bytes in UTF-8.
const std::vector<Reply> Awkward = {
    {1, "逗号, 在这里"}, {2, "a \"quote\" here"}, {3, "line\nbreak"}, {4, "=1+1"}, {5, "emoji 😀"}, {6, "-2"}};

// Exports through the menu to `name` in `folder` and gives the message the export showed.
QStringList ExportTo(CommentList* list, const QString& folder, const QString& name)
{
    // Both helpers are ready before the menu opens, because the file dialog and the message may
    // come up while the chosen action is still running.
    MessageBoxAnswerer answering;
    SaveAsInNextDialog(folder, name);
    ChooseInMenu(list, QString::fromUtf8("导出评论"));
    (void)QTest::qWaitFor([&] { return !answering.texts.isEmpty(); }, 10'000);
    return answering.texts;
}

TEST_F(CommentPages, ExportedAsCsvASpreadsheetReadsEveryCellAsItWas)
{
    Open({PageAnswer(1, 6, Awkward)});
    QTemporaryDir folder;
    EXPECT_THAT(
        ExportTo(list, folder.path(), "评论.csv"), ElementsAre(QString::fromUtf8("已导出 6 条评论。")));
    const QString file = folder.filePath("评论.csv");
    const Bytes bytes = Read(file);
    ASSERT_GE(bytes.size(), 3u);
    // The mark tells a spreadsheet that the file is UTF-8; without it the Chinese text may be read
    // in the system's own encoding.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "\xEF\xBB\xBF") << "a byte-order mark first";

    // Another CSV reader checks the quoting. Its utf-8-sig encoding takes off the mark, and
    // newline='' leaves line breaks inside cells as they are.
    QProcess python;
    python.start("python3",
        {"-c",
            "import csv, json, sys\n"
            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
            "    print(json.dumps(list(csv.reader(f))))",
            file});
    ASSERT_TRUE(python.waitForFinished(10'000));
    const json rows = json::parse(python.readAllStandardOutput().toStdString());
    // One row of headings and six comments, even though one comment has a line break of its own.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], json({"楼层", "作者", "评论内容", "时间", "点赞", "头像"}));
    // Only "=1+1" and "-2" gain an apostrophe in front, which keeps a spreadsheet from reading
    // them as formulas.
    const std::vector<std::string> cells
        = {"逗号, 在这里", "a \"quote\" here", "line\nbreak", "'=1+1", "emoji 😀", "'-2"};
    for (std::size_t index = 0; index < Awkward.size(); ++index) {
        // Row 0 is the headings, so the comment at index 0 is in row 1, with number 1, 作者1 and 10
        // likes.
        const json& row = rows[index + 1];
        EXPECT_EQ(row[0], std::to_string(index + 1));
        EXPECT_EQ(row[1], "作者" + std::to_string(index + 1));
        EXPECT_EQ(row[2], cells[index]) << "a formula is kept as text, every other text whole";
        EXPECT_EQ(row[4], std::to_string((index + 1) * 10));
        EXPECT_EQ(row[5], "https://i0.example/" + std::to_string(index + 1) + ".jpg");
    }
    EXPECT_EQ(rows[1][3], "2020-01-30T17:40:56+08:00") << "the comment's time in the service's zone";
}

TEST_F(CommentPages, ExportedAsJsonEveryFieldIsTheStoredOne)
{
    Open({PageAnswer(1, 6, Awkward)});
    QTemporaryDir folder;
    EXPECT_THAT(
        ExportTo(list, folder.path(), "评论.json"), ElementsAre(QString::fromUtf8("已导出 6 条评论。")));
    const Bytes bytes = Read(folder.filePath("评论.json"));
    const json exported = json::parse(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(exported.size(), Awkward.size());
    for (std::size_t index = 0; index < Awkward.size(); ++index) {
        const json& comment = exported[index];
        // The floor is exported as a string and the likes as a number.
        EXPECT_EQ(comment["floor"], std::to_string(index + 1));
        EXPECT_EQ(comment["text"], Awkward[index].text) << "no guard in JSON: the text as stored";
        EXPECT_EQ(comment["author"], "作者" + std::to_string(index + 1));
        EXPECT_EQ(comment["likes"], (index + 1) * 10);
        EXPECT_EQ(comment["avatar"], "https://i0.example/" + std::to_string(index + 1) + ".jpg");
    }
    EXPECT_EQ(exported[0]["time"], "2020-01-30T17:40:56+08:00");
}

TEST_F(CommentPages, ExportingAllLoadsTheRemainingPagesFirst)
{
    // Only the first 20 are listed when the export is chosen. The other two pages must be fetched
    // before the file is written, and the message gives both the number exported and the total.
    Open({PageAnswer(1, 45, Replies(1, 20)), PageAnswer(2, 45, Replies(21, 40)),
        PageAnswer(3, 45, Replies(41, 45))});
    QTemporaryDir folder;
    MessageBoxAnswerer answering;
    SaveAsInNextDialog(folder.path(), "全部.json");
    ChooseInMenu(list, QString::fromUtf8("导出全部评论"));
    // Waits longer than the other exports, as two pages are loaded on the way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answering.texts.isEmpty(); }, 20'000));
    EXPECT_THAT(answering.texts, ElementsAre(QString::fromUtf8("已导出 45 条评论（共 45 条）。")));
    const Bytes bytes = Read(folder.filePath("全部.json"));
    EXPECT_EQ(json::parse(std::string(bytes.begin(), bytes.end())).size(), 45u);
    EXPECT_EQ(list->topLevelItemCount(), 45) << "the list shows what was loaded for the export";
    EXPECT_EQ(list->Status(), QString::fromUtf8("已加载全部 45 条评论"));
}

TEST_F(CommentPages, AnExportOntoAFullDiskSaysSoAndLeavesTheOlderFileWhole)
{
    SmallFilesystem disk(256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
    // Twenty texts of 2000 characters make 40,000 bytes, far more than the 4096 left free below,
    // yet little enough for the empty disk of 256 KiB: it is the filling that makes the export
    // fail.
    std::vector<Reply> many;
    for (int id = 1; id <= 20; ++id)
        many.push_back({id, std::string(2000, 'x')});
    Open({PageAnswer(1, 20, many)});
    const QString folder = QString::fromStdString(disk.Folder().string());
    // The stream is a temporary and closes at the end of the statement, so the older file is on
    // the disk before the rest is filled.
    std::ofstream(disk.Folder() / "评论.csv") << "older";
    disk.FillLeaving(4096);
    EXPECT_THAT(
        ExportTo(list, folder, "评论.csv"), ElementsAre(QString::fromUtf8("导出失败：磁盘空间不足！")));
    // All five bytes are still there: a failed export neither empties the file it was to replace
    // nor leaves half of the new one in its place.
    EXPECT_EQ(Read(folder + "/评论.csv"), Bytes({'o', 'l', 'd', 'e', 'r'}));
}

} // namespace
