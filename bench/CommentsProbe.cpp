// What the window's thread goes through while a page of 20 comments is appended to a list that
// already holds 2,000: the longest stretch it goes without handling a 1 ms timer, from the
// scroll to the end until the new rows and the line below the list show, and how long that
// takes. The real window, network client and Host against the tests' fake service over TLS.
//   clipscope_comments_probe
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "platform/desktop/BackgroundWork.h"
#include "platform/desktop/CommentList.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/MainWindow.h"
#include "support/FakeService.h"
#include "support/Modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using nlohmann::json;

constexpr int Listed = 2000;
constexpr int Runs = 5;
const QString Video = "BV117411r7R1";
constexpr int AvNumber = 85440373;

QJsonObject Text(const json& body)
{
    return {{"text", QString::fromStdString(body.dump())}};
}

QJsonObject Page(int page, int firstId, int count)
{
    json replies = json::array();
    for (int id = firstId; id < firstId + count; ++id)
        replies.push_back({{"rpid", id}, {"ctime", 1580377255}, {"like", 3},
            {"content", {{"message", "好看！第 " + std::to_string(id) + " 条评论"}}},
            {"member", {{"uname", "评论的人"}, {"avatar", "https://i0.example/face/1.jpg"}}}});
    return Text({{"code", 0}, {"data", {{"page", {{"num", page}, {"size", 20}, {"count", 100000}}}, {"replies", replies}}}});
}

QJsonObject Routes()
{
    QJsonObject routes {
        {"/x/frontend/finger/spi", Text({{"code", 0}, {"data", {{"b_3", "P-3"}, {"b_4", "P-4"}}}})},
        {"/x/web-interface/nav",
            Text({{"code", -101},
                {"data", {{"wbi_img", {{"img_url", "https://a/b/k1.png"}, {"sub_url", "https://a/b/k2.png"}}}}}})},
        {"/x/web-interface/view?bvid=" + Video,
            Text({{"code", 0},
                {"data", {{"bvid", Video.toStdString()}, {"aid", AvNumber}, {"title", "评论很多的视频"}, {"pubdate", 1580377255},
                             {"owner", {{"name", "UP"}}}, {"stat", {{"view", 1}}}, {"pages", {{{"cid", 7}, {"part", "正片"}}}}}}})},
        {"/x/player/wbi/playurl?bvid=" + Video + "&*", Text({{"code", -404}, {"data", nullptr}})},
        // The Play lists 2,000; each later page brings 20 new ones.
        {QString("/x/v2/reply?type=1&pn=1&oid=%1&sort=1").arg(AvNumber), Page(1, 1, Listed)},
    };
    for (int page = 2; page <= Runs + 1; ++page)
        routes[QString("/x/v2/reply?type=1&pn=%1&oid=%2&sort=1").arg(page).arg(AvNumber)]
            = Page(page, Listed + (page - 2) * 20 + 1, 20);
    return routes;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Appended {
    double longestStall; // ms
    double shown; // ms from the scroll to the rows shown and the work ended
};

class Program {
public:
    explicit Program(const FakeService& service)
        : desktop_(MainWindowForm(), service.Reaching({"api.bilibili.com"}))
    {
        desktop_.Bind(MainWindowEvents(desktop_.host(), state_));
        desktop_.Show();
        list_ = desktop_.window().ControlAs<CommentList>(Control::超级列表框1);
    }

    void Play()
    {
        const MessageBoxAnswerer answering; // the video file is refused: only the comments count here
        desktop_.window().ControlAs<QLineEdit>(Control::地址框)->setText(Video);
        QTest::mouseClick(desktop_.window().ControlAs<QPushButton>(Control::播放), Qt::LeftButton);
        desktop_.work().WaitUntilIdle();
    }

    int Rows() const { return list_->topLevelItemCount(); }

    // In the window's own event loop: QTest's waits sleep between their rounds.
    Appended ScrollToTheEnd()
    {
        Appended appended {};
        QEventLoop watching;
        QElapsedTimer sinceTick;
        QElapsedTimer sinceScroll;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            appended.longestStall = std::max(appended.longestStall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
            if (!desktop_.work().Running(BackgroundWork::Kind::CommentWork))
                watching.quit();
        });
        sinceTick.start();
        ticks.start(1);
        sinceScroll.start();
        list_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        watching.exec();
        appended.shown = sinceScroll.nsecsElapsed() / 1e6;
        return appended;
    }

private:
    GlobalState state_;
    Desktop desktop_;
    CommentList* list_ = nullptr;
};

} // namespace

int main(int argumentCount, char** arguments)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QApplication application(argumentCount, arguments);
    FakeService service(Routes());
    Program program(service);
    program.Play();
    std::vector<double> stalls, shown;
    for (int run = 0; run < Runs; ++run) {
        const int before = program.Rows();
        QTest::qWait(1100); // the list's pace: a second between pages
        const Appended appended = program.ScrollToTheEnd();
        if (program.Rows() != before + 20)
            std::printf("the page added %d rows, not 20\n", program.Rows() - before);
        stalls.push_back(appended.longestStall);
        shown.push_back(appended.shown);
    }
    std::printf("a page of 20 comments appended to a list of %d or more: the window's thread went at most %.1f ms "
                "without an event (median of %d, worst %.1f ms); the rows showed %.0f ms after the scroll\n",
        Listed, Median(stalls), Runs, *std::max_element(stalls.begin(), stalls.end()), Median(shown));
    return 0;
}
