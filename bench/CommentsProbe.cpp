// What the window's thread goes through while a page of 20 comments is appended to a list that
// already holds 2,000: the longest stretch it goes without handling a 1 ms timer, from the
// scroll to the end until the new rows and the line below the list show, and how long that
// takes. The real window, network client and Host against the tests' fake service over TLS.
//   clipscope_comments_probe
#include "Median.h"
#include "StallMeter.h"
#include "app/BackgroundWork.h"
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "app/Program.h"
#include "support/FakeService.h"
#include "support/MainSiteComments.h"
#include "support/Modal.h"
#include "support/OffscreenApplication.h"
#include "ui/CommentList.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Listed = 2000;
constexpr int Runs = 5;

// The Play lists 2,000; each later page brings 20 new ones.
QJsonObject Routes()
{
    std::vector<QJsonObject> pages {PageAnswer(1, 100000, Replies(1, Listed))};
    for (int page = 2; page <= Runs + 1; ++page)
        pages.push_back(PageAnswer(page, 100000, Replies(Listed + (page - 2) * 20 + 1, Listed + (page - 1) * 20)));
    return VideoWithComments(pages);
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
        const MessageBoxAnswerer answering;
        desktop_.window().ControlAs<QLineEdit>(Control::地址框)->setText(CommentedVideo);
        QTest::mouseClick(desktop_.window().ControlAs<QPushButton>(Control::播放), Qt::LeftButton);
        desktop_.work().WaitUntilIdle();
    }

    int Rows() const { return list_->topLevelItemCount(); }

    // In the window's own event loop: QTest's waits sleep between their rounds.
    Appended ScrollToTheEnd()
    {
        Appended appended {};
        QEventLoop watching;
        QElapsedTimer sinceScroll;
        const StallMeter stalls([&] {
            if (!desktop_.work().Running(BackgroundWork::Kind::CommentWork))
                watching.quit();
        });
        sinceScroll.start();
        list_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        watching.exec();
        appended.shown = sinceScroll.nsecsElapsed() / 1e6;
        appended.longestStall = stalls.Longest();
        return appended;
    }

private:
    GlobalState state_;
    DesktopSession desktop_;
    CommentList* list_ = nullptr;
};

} // namespace

int main(int argumentCount, char** arguments)
{
    const OffscreenApplication application(argumentCount, arguments);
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
