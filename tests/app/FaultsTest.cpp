// Bad answers and network faults met by a real Play: the window never crashes, hangs for ever
// or shows what it should not; a failed detail request ends as any failed lookup does.
#include "ui/MediaPlayer.h"
#include "support/FakeService.h"
#include "support/RealWindow.h"
#include "support/ServiceTargets.h"

#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;

// Plays ids whose routes answer badly (no reply, a cut connection, an oversized body, an error
// page, a redirect to a file) and checks the warnings, the labels, the list and the program state
// afterwards. Each test builds its FakeService first and hands it to the RealWindow; Play then
// returns the warnings met, so an empty list means that none appeared. The detail and the comments
// have separate routes, which lets a test break one and see that the other still works. The trace
// test adds a TraceRecorder, whose handler fills the list behind Traces().
QString Nested(int depth)
{
    return QString(depth, '[') + QString(depth, ']');
}

// On Linux ru_maxrss is the process's high-water mark in kilobytes. It does not fall when memory
// is freed, so a difference of two readings shows a new peak even if the memory was released in
// between.
long PeakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const QString OneReply = R"({"data":{"replies":[{"floor":1,"content":{"message":"still here"}}]}})";

// Every id fails in its own way. The brackets of Nested(100'000) are balanced, 200,000 characters
// in all, so those bodies are well formed and only their depth is out of the ordinary.
QJsonObject FaultyRoutes()
{
    QJsonObject routes {
        {DetailTarget("silent"), QJsonObject {{"hang", true}}},
        {DetailTarget("cut"), QJsonObject {{"cut", true}}},
        {DetailTarget("huge"), QJsonObject {{"huge", 200 << 20}}},
        {DetailTarget("error"), QJsonObject {{"status", 500}, {"text", "<html><b>error</b></html>"}}},
        {DetailTarget("to-file"), QJsonObject {{"status", 302}, {"location", "file:///etc/passwd"}}},
        {DetailTarget("to-ftp"), QJsonObject {{"status", 302}, {"location", "ftp://127.0.0.1/x"}}},
        {DetailTarget("script"), QJsonObject {{"text", R"(message="success"; this.ran=1)"}}},
        {DetailTarget("deep"),
            QJsonObject {{"text", "{\"message\":\"success\",\"data\":" + Nested(100'000) + "}"}}},
        {DetailTarget("picture"),
            QJsonObject {{"text",
                R"({"message":"success","data":{"item":{"first_pic":"https://localhost:{port}/not-an-image",
                                 "video_playurl":"file:///etc/passwd"},"user":{"name":"x"}}})"}}},
        {"/not-an-image", QJsonObject {{"text", "<html>this is not an image</html>"}}},
    };
    // These ids get one good comment each, so a list without its row would mean that the failed
    // detail took the comments down with it.
    for (const char* id : {"silent", "cut", "huge", "error", "to-file", "to-ftp", "script", "deep"})
        routes[RepliesTarget(id)] = QJsonObject {{"text", OneReply}};
    routes[RepliesTarget("deep-replies")]
        = QJsonObject {{"text", "{\"data\":{\"replies\":" + Nested(100'000) + "}}"}};
    return routes;
}

TEST(Faults, AFailedDetailRequestEndsAsAnyFailedLookup)
{
    FakeService service(FaultyRoutes());
    HttpClient::Options quick;
    // Bounds the wait for "silent", whose answer does not come; without it that Play would last as
    // long as the client's default timeout.
    quick.requestTimeout = 2s;
    RealWindow program(service, quick);
    auto* download = program.window->ControlAs<QPlainTextEdit>(Control::下载地址框);
    auto* list = program.window->ControlAs<QTreeWidget>(Control::超级列表框1);
    // A known text, so that a box left alone can be told from one that was emptied or overwritten.
    download->setPlainText("earlier");

    // Read once the window is up, so that the memory of starting it does not count towards the
    // limit below.
    const long peakBefore = PeakResidentKilobytes();
    // All eight ids go through the same window, so anything one failure leaves behind can show up
    // in the next.
    for (const char* id : {"silent", "cut", "huge", "error", "to-file", "to-ftp", "script", "deep"}) {
        EXPECT_EQ(program.Play(id), QStringList {QString::fromUtf8("未知 / 其他错误！")}) << id;
        EXPECT_EQ(download->toPlainText(), "earlier") << id;
        ASSERT_EQ(list->topLevelItemCount(), 1) << "the comments still load: " << id;
        EXPECT_EQ(list->topLevelItem(0)->text(1), "still here") << id;
        EXPECT_EQ(program.state.CurrentPlayUrl, "") << id;
    }
    // The limit is 102,400 kB, while the "huge" body of 200 << 20 bytes is 204,800 kB: holding it
    // whole would raise the peak well past the limit.
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 100 * 1024) << "a 200 MB body is refused, not held";
}

TEST(Faults, ACoverThatIsNoImageAndAPlayerAddressThatIsNoWebAddressShowNothing)
{
    FakeService service(FaultyRoutes());
    RealWindow program(service);
    EXPECT_TRUE(program.Play("picture").isEmpty());
    auto* cover = program.window->ControlAs<PictureBox>(Control::封面);
    // The box keeps the bytes as served even when they do not decode; only the pixmap stays null.
    const Bytes served = cover->Picture();
    EXPECT_EQ(std::string(served.begin(), served.end()), "<html>this is not an image</html>");
    EXPECT_TRUE(cover->pixmap().isNull());
    // The state takes the address as the answer gave it. The refusal comes later, in the player,
    // which is why its playlist is checked as well.
    EXPECT_EQ(program.state.CurrentPlayUrl, "file:///etc/passwd");
    auto* player = program.window->ControlAs<MediaPlayer>(Control::播放器);
    // Gives the player time to open the address; an immediate check could pass merely because
    // nothing had happened yet.
    QTest::qWait(300);
    EXPECT_EQ(player->Property("playlist-count"), "0") << "only http and https are opened";
}

// Only the detail-free half is set up for this id, so the warnings that Play returns are left
// aside and the row count alone is checked.
TEST(Faults, RepliesNestedTooDeeplyGiveNoRows)
{
    FakeService service(FaultyRoutes());
    RealWindow program(service);
    program.Play("deep-replies");
    EXPECT_EQ(program.window->ControlAs<QTreeWidget>(Control::超级列表框1)->topLevelItemCount(), 0);
}

// The service sends its reason with an error status: the reason is shown as for any answer,
// while an error page in place of the cover is no picture.
TEST(Faults, AnAnswerWithAnErrorStatusIsReadLikeAnyOther)
{
    // The JSON bodies under 404 and 503 must still be read, giving the specific message and the
    // comment row. The cover is the exception: its 404 body is dropped, whereas the "picture"
    // route's HTML, sent without an error status, is kept as bytes.
    FakeService service({
        {DetailTarget("gone"), QJsonObject {{"status", 404}, {"text", R"({"message":"video not found"})"}}},
        {RepliesTarget("gone"), QJsonObject {{"status", 503}, {"text", OneReply}}},
        {DetailTarget("no-cover"), QJsonObject {{"text", R"({"message":"success","data":{"item":{
            "first_pic":"https://localhost:{port}/cover.jpg"},"user":{"name":"n"}}})"}}},
        {"/cover.jpg", QJsonObject {{"status", 404}, {"text", "<html>no such picture</html>"}}},
    });
    RealWindow program(service);
    auto* list = program.window->ControlAs<QTreeWidget>(Control::超级列表框1);

    EXPECT_EQ(program.Play("gone"), QStringList {QString::fromUtf8("未找到该视频！")});
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "still here");

    EXPECT_TRUE(program.Play("no-cover").isEmpty());
    EXPECT_TRUE(program.window->ControlAs<PictureBox>(Control::封面)->Picture().empty());
}

// A paste often brings a space along, and an id may hold characters a URL cannot: the requests
// go out all the same, with those characters percent-encoded.
TEST(Faults, AnAddressWithSpacesOrChineseCharactersIsStillAskedFor)
{
    const QString detail = R"({"message":"success","data":{"item":{"watched_num":5},"user":{"name":"n"}}})";
    // The routes hold the encoded form, so an answer arrives only if the encoding is exact: "中" is
    // E4 B8 AD in UTF-8 and a space is 20, which turns "中 1" into %E4%B8%AD%201.
    FakeService service({{DetailTarget("1175133%20"), QJsonObject {{"text", detail}}},
        {RepliesTarget("1175133%20"), QJsonObject {{"text", OneReply}}},
        {DetailTarget("%E4%B8%AD%201"), QJsonObject {{"text", detail}}},
        {RepliesTarget("%E4%B8%AD%201"), QJsonObject {{"text", OneReply}}}});
    RealWindow program(service);
    auto* list = program.window->ControlAs<QTreeWidget>(Control::超级列表框1);
    for (const QString& address :
        {QString::fromStdString(VideoPagePrefix + "1175133 "), QString::fromUtf8("中 1")}) {
        // Both addresses lead to the same count of 5, so without this the second pass could
        // succeed on the first one's text.
        program.window->ControlAs<QLabel>(Control::播放量)->clear();
        EXPECT_TRUE(program.Play(address).isEmpty()) << address.toStdString();
        EXPECT_EQ(program.window->ControlAs<QLabel>(Control::播放量)->text(), QString::fromUtf8("播放量：5"));
        EXPECT_EQ(list->topLevelItemCount(), 1) << address.toStdString();
    }
}

// Static because a Qt message handler is a plain function and cannot reach a recorder object. All
// recorders share this list.
QStringList& Traces()
{
    static QStringList traces;
    return traces;
}

// Collects the program's traces for as long as it lives, with the trace categories enabled or not.
class TraceRecorder {
public:
    // Empties the shared list, so each recorder starts afresh. Let one end before the next begins:
    // the destructor resets the filter rules to none and does not bring back those of an outer
    // recorder.
    explicit TraceRecorder(bool enabled)
        : previous_(qInstallMessageHandler(Record))
    {
        Traces().clear();
        QLoggingCategory::setFilterRules(enabled ? "clipscope.*.debug=true" : "");
    }
    ~TraceRecorder()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules("");
    }

private:
    // Keeps the category in front of the text so that a test can match both. Messages of other
    // categories are dropped while a recorder lives, not passed on to the previous handler.
    static void Record(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (QString(context.category).startsWith("clipscope."))
            Traces() << QString(context.category) + ": " + message;
    }

    QtMessageHandler previous_;
};

// What the user sees only as "未知 / 其他错误！" tells the maintainer why, once the trace
// categories are enabled; by default the program says nothing.
TEST(Faults, AFailedLookupLeavesATraceWhenAskedFor)
{
    FakeService service(FaultyRoutes());
    RealWindow program(service);
    {
        // The block ends this recorder, and with it its handler and rules, before the second one
        // is set up.
        const TraceRecorder quiet(false);
        program.Play("error");
        EXPECT_TRUE(Traces().isEmpty()) << Traces().join("\n").toStdString();
    }
    const TraceRecorder recording(true);
    program.Play("error");
    const auto traced = [](const QString& text) {
        return std::any_of(
            Traces().begin(), Traces().end(), [&](const QString& trace) { return trace.contains(text); });
    };
    EXPECT_TRUE(traced(QString::fromStdString(
        "clipscope.network: GET https://" + DetailApiHost + "/clip/v1/video/detail?video_id=error")))
        << Traces().join("\n").toStdString();
    EXPECT_TRUE(traced("answered with status 500"));
    // The status 500 does not stop the body from being evaluated; it is an HTML page, hence the
    // syntax error behind the general message.
    EXPECT_TRUE(traced("clipscope.script: SyntaxError"));
}

TEST(Faults, TwoHundredPlaysAgainstTheServiceRunToTheEnd)
{
    const QString replies
        = R"({"data":{"replies":[{"floor":3,"content":{"message":"a"},"member":{"uname":"x"}},
        {"floor":2,"content":{"message":"b"}},{"floor":1,"content":{"message":"c"}}]}})";
    FakeService service({{DetailTarget("7"), QJsonObject {{"text", R"({"message":"success","data":{"item":{
                             "video_playurl":"https://localhost:{port}/none.mp4"},"user":{"name":"n"}}})"}}},
        {RepliesTarget("7"), QJsonObject {{"text", replies}}}});
    RealWindow program(service);
    for (int play = 0; play < 200; ++play)
        ASSERT_TRUE(program.Play("7").isEmpty()) << play;
    // Three, not 600: each Play replaces the comments of the one before.
    EXPECT_EQ(program.state.comments.CommentTexts.size(), 3u);
    // Kept in one variable so that begin() and end() below belong to the same container.
    const auto requests = service.Requests();
    const auto apiRequests
        = std::count_if(requests.begin(), requests.end(), [](const FakeService::Request& request) {
              return request.target.starts_with("/clip/") || request.target.starts_with("/x/");
          });
    // 200 Plays with two requests each. The filter by path leaves out the player's own attempts at
    // /none.mp4.
    EXPECT_EQ(apiRequests, 400)
        << "a detail and a comment request per Play (the player may fetch the video too)";
}

} // namespace
