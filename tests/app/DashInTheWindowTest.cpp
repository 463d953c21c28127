// A main-site video of separate picture and sound streams in the real window, with the real
// network client, player and kept choices, against the local fake service over TLS: both streams
// opened behind the site's Referer, the hint, the 清晰度 menu and the quality's name, a choice that
// reopens at the same second and is kept for the next Play and the next run, what signing in adds,
// 复制音频地址, and the window after a Play of one file or of the short-video section.
#include "core/ServiceHosts.h"
#include "support/Answers.h"
#include "support/CoverPicture.h"
#include "support/DashAnswers.h"
#include "support/FakeService.h"
#include "support/Modal.h"
#include "support/RealWindow.h"
#include "support/ShortVideo.h"
#include "ui/MediaPlayer.h"
#include "ui/SavesWindow.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// The view route in Routes() answers for this same id, so the two have to change together.
const QString Page = "https://www.bilibili.com/video/BV1rp4y1e745";
// The path without its query: Routes() adds "?*" to match what follows it, and RequestsFor() takes
// it as a prefix.
const char* const PlayTarget = "/x/player/wbi/playurl";

QJsonObject Text(const std::string& utf8)
{
    // The shape of a plain route of the fake service, its body under "text". Bodies start as UTF-8
    // bytes, which fromStdString decodes, so Chinese titles survive.
    return {{"text", QString::fromStdString(utf8)}};
}

// What a guest gets: up to 720P of a video that has 4K and 1080P as well.
DashFiles GuestFiles()
{
    // `qualities` is what the video has and `pictures` what this user is given. 120 and 80 have no
    // picture here, which is why the menu shows 4K and 1080P disabled, with a note that signing in
    // is needed. 64 comes in two codecs, so the tests can tell that the AVC one was chosen.
    DashFiles files;
    files.pictures = {{64, VideoCodec::Avc}, {64, VideoCodec::Hevc}, {32, VideoCodec::Avc}};
    files.qualities = {120, 80, 64, 32};
    files.seconds = 30;
    return files;
}

// What the signed-in user gets: 1080P too, 4K being for members.
DashFiles MemberFiles()
{
    // 80 gains a picture, while 120 still has none: that leaves 4K disabled for a signed-in user
    // too, with the note about membership instead.
    DashFiles files = GuestFiles();
    files.pictures.insert(files.pictures.begin(), {80, VideoCodec::Avc});
    return files;
}

// The routes of the service, the play-address answer giving `guest` (files at another place, say)
// to a guest.
QJsonObject Routes(const DashFiles& guest = GuestFiles())
{
    // One route with two answers: a request with the cookie SESSDATA=s1 gets the member's streams,
    // and the rest get `guest`. The signed-in test has to use exactly this cookie value.
    QJsonObject play = Text(DashAnswer(MemberFiles()));
    play.insert("cookie", "SESSDATA=s1");
    play.insert("otherwise", Text(DashAnswer(guest)));
    QJsonObject routes {
        {"/x/frontend/finger/spi", Text(DeviceIdAnswer())},
        {"/x/web-interface/nav", Text(R"({"code":-101,"message":"账号未登录","ttl":1,"data":{"isLogin":false,
            "wbi_img":{"img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
            "sub_url":"https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png"}}})")},
        {"/x/web-interface/view?bvid=BV1rp4y1e745", Text(R"({"code":0,"message":"0","ttl":1,"data":{
            "bvid":"BV1rp4y1e745","aid":287639008,"title":"分开的画面与声音","desc":"-",
            "pic":"http://i1.hdslb.com/bfs/archive/cover.jpg","pubdate":1605974400,
            "owner":{"mid":1,"name":"UP主"},"stat":{"view":12},"cid":244954665,
            "pages":[{"cid":244954665,"page":1,"part":"正片"}]}})")},
        {QString(PlayTarget) + "?*", play},
        {"/bfs/archive/cover.jpg",
            QJsonObject {{"file", CoverFile(QColor(40, 120, 200))}, {"type", "image/jpeg"}}},
        {"/x/v2/reply?type=1&pn=1&oid=287639008&sort=1",
            Text(R"({"code":0,"message":"0","ttl":1,"data":{"page":{"num":1,"count":0},"replies":[]}})")},
    };
    // insert() replaces a value already under the same key, so with the guest's files last, theirs
    // stand wherever both sets name the same route. The member's files stay at the default place
    // even when `guest` is at another.
    for (const DashFiles& files : {MemberFiles(), guest}) {
        const QJsonObject streams = DashStreamRoutes(files);
        for (auto route = streams.begin(); route != streams.end(); ++route)
            routes.insert(route.key(), route.value());
    }
    return routes;
}

class DashInTheWindow : public testing::Test {
protected:
    DashInTheWindow() { Start(); }

    // The program started afresh, as after a restart: its kept choices are what it finds.
    void Start()
    {
        // The old program is destroyed before the new one is built. Assigning the new one directly
        // would build it while the old window was still alive.
        program.reset();
        program = std::make_unique<RealWindow>(service);
    }

    // These three look the control up on each call instead of keeping a pointer, since Start()
    // replaces the window and its controls with it.
    MainWindow& Window() { return *program->window; }
    MediaPlayer& Player() { return *Window().ControlAs<MediaPlayer>(Control::播放器); }
    QPlainTextEdit& Box() { return *Window().ControlAs<QPlainTextEdit>(Control::下载地址框); }

    // The player's part that a screen reader names `name`.
    template <class Part> Part* Named(const QString& name)
    {
        // Searches children at any depth and gives the first match, or null if the player has no
        // such part.
        for (Part* part : Player().findChildren<Part*>())
            if (part->accessibleName() == name)
                return part;
        return nullptr;
    }
    QToolButton* QualityMenuButton() { return Named<QToolButton>(QString::fromUtf8("清晰度")); }
    QLabel* QualityName()
    {
        // Found by its description, because its accessible name is the quality shown and changes
        // with it.
        for (QLabel* label : Player().findChildren<QLabel*>())
            if (label->accessibleDescription() == QString::fromUtf8("当前清晰度"))
                return label;
        return nullptr;
    }
    // The 清晰度 menu's entry that reads `text`.
    QAction* Entry(const QString& text)
    {
        // The text has to match whole, including a note such as （需要登录）, so the same quality is
        // another entry once signing in changes its note. Null stands both for no menu and for no
        // such entry.
        QToolButton* button = QualityMenuButton();
        if (button == nullptr || button->menu() == nullptr)
            return nullptr;
        for (QAction* action : button->menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    QAction* WindowAction(const char* text)
    {
        for (QAction* action : Window().findChildren<QAction*>())
            if (action->text() == QString::fromUtf8(text))
                return action;
        return nullptr;
    }

    std::string Here(std::string address) const
    {
        // The address must contain "{port}": without it find() gives npos and replace() throws
        // std::out_of_range. The port is known only once the service runs, so it can't be written
        // into the expected addresses beforehand.
        address.replace(address.find("{port}"), 6, std::to_string(service.Port()));
        return address;
    }
    QString Picture(const DashPicture& picture) const
    {
        // Addresses are those of the guest's files at their default place; a test that moves the
        // files or signs in builds its own.
        return QString::fromStdString(Here(DashPictureAddress(GuestFiles(), picture)));
    }
    QString Sound(int id) const { return QString::fromStdString(Here(DashSoundAddress(GuestFiles(), id))); }

    double Position() { return Player().Property("time-pos").toDouble(); }
    // As dragging the bar's slider there does.
    void SeekTo(int seconds)
    {
        // A failed ASSERT leaves this function only; the calling test goes on.
        QSlider* slider = Named<QSlider>(QString::fromUtf8("播放进度"));
        ASSERT_NE(slider, nullptr);
        // The signal is emitted directly, as a drag would, because setting the slider's value from
        // code does not emit sliderMoved.
        emit slider->sliderMoved(seconds);
    }
    bool Reaches(double seconds)
    {
        // qWaitFor keeps the event loop running and returns as soon as the condition holds. It
        // sets a lower bound alone, so a test that cares about overshooting also checks an upper
        // one.
        return QTest::qWaitFor([&] { return Position() >= seconds; }, 20'000);
    }
    // Whether the player opened the picture `target` with its sound.
    bool Opened(const DashPicture& picture)
    {
        // Compared by containment, since the target lacks the scheme, host and port that the
        // player's path begins with.
        const QString target = QString::fromStdString(DashPictureTarget(GuestFiles(), picture));
        return QTest::qWaitFor([&] { return Player().Property("path").contains(target); }, 20'000);
    }
    std::vector<FakeService::Request> RequestsFor(const std::string& target) const
    {
        // Counts from the start of the service, over earlier Plays and program restarts alike.
        // Tests therefore note the count before a step and compare with it afterwards.
        std::vector<FakeService::Request> found;
        for (const FakeService::Request& request : service.Requests())
            if (request.target.starts_with(target))
                found.push_back(request);
        return found;
    }

    // Declared before `program` so that it is built first and destroyed last: the window refers to
    // the service for as long as it lives.
    FakeService service {Routes()};
    std::unique_ptr<RealWindow> program;
};

TEST_F(DashInTheWindow, APlayOpensPictureAndSoundWithTheReferrerAndShowsTheHintTheMenuAndTheName)
{
    EXPECT_TRUE(program->Play(Page).isEmpty());

    // Of the guest's three pictures, 64 is the highest quality, and AVC is taken over HEVC at that
    // quality.
    EXPECT_EQ(Box().toPlainText(), Picture({64, VideoCodec::Avc}));
    EXPECT_EQ(Box().accessibleDescription(), QString::fromUtf8("720P 准高清 · AVC"));
    EXPECT_TRUE(Box().toolTip().contains(QString::fromUtf8("720P 准高清 · AVC")))
        << Box().toolTip().toStdString();
    ASSERT_NE(QualityMenuButton(), nullptr);
    EXPECT_TRUE(QualityMenuButton()->isVisible());
    ASSERT_NE(QualityName(), nullptr);
    EXPECT_EQ(QualityName()->text(), QString::fromUtf8("720P 准高清"));
    ASSERT_NE(Entry(QString::fromUtf8("4K 超清（需要登录）")), nullptr);
    EXPECT_FALSE(Entry(QString::fromUtf8("4K 超清（需要登录）"))->isEnabled());
    EXPECT_FALSE(Entry(QString::fromUtf8("1080P 高清（需要登录）"))->isEnabled());
    EXPECT_TRUE(Entry(QString::fromUtf8("720P 准高清"))->isChecked());
    EXPECT_TRUE(WindowAction("复制音频地址")->isEnabled());
    EXPECT_TRUE(WindowAction("保存音频…")->isEnabled());

    // The requests are examined once playback has moved, when the player has had to fetch data,
    // not merely been given addresses.
    ASSERT_TRUE(Reaches(0.5));
    for (const std::string& target :
        {DashPictureTarget(GuestFiles(), {64, VideoCodec::Avc}), DashSoundTarget(GuestFiles(), Audio192K)}) {
        const auto requests = RequestsFor(target);
        ASSERT_FALSE(requests.empty()) << target;
        // A player may ask for one file several times, so the header is checked on each request
        // and not just the first.
        for (const FakeService::Request& request : requests) {
            EXPECT_EQ(request.headers["referer"].toString(), "https://www.bilibili.com/") << target;
            EXPECT_FALSE(request.headers.contains("cookie")) << "no cookies to a file server";
        }
    }

    // The menu open over the playing video, as the screen shows it, menu and all.
    if (const QString screenshot = qEnvironmentVariable("CLIPSCOPE_QUALITIES_SCREENSHOT");
        !screenshot.isEmpty()) {
        ASSERT_TRUE(Reaches(1.5));
        // showMenu() does not return until the menu closes, so the picture has to be taken in the
        // callback that runs while it is open.
        EXPECT_TRUE(ReadMenuOpenedBy([&] { QualityMenuButton()->showMenu(); },
            [&](QMenu&) {
                // Gives the menu time to be painted before the screen is read.
                QTest::qWait(500);
                const QRect frame = Window().frameGeometry();
                // The screen area is grabbed instead of the window, because a popup menu is a
                // window of its own and would be missing from a picture of the widget.
                EXPECT_TRUE(QGuiApplication::primaryScreen()
                                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .save(screenshot));
            }));
    }
}

TEST_F(DashInTheWindow, AChoiceReopensAtTheSameSecondAndIsKeptForTheNextPlayAndTheNextRun)
{
    EXPECT_TRUE(program->Play(Page).isEmpty());
    ASSERT_TRUE(Reaches(2.0));
    // Taken before the choice, so that the same count afterwards shows the new address came from
    // the answer already held.
    const std::size_t asked = RequestsFor(PlayTarget).size();

    QAction* lower = Entry(QString::fromUtf8("480P 标清"));
    ASSERT_NE(lower, nullptr);
    const double before = Position();
    // A chosen quality is played on the Play's thread, not inside trigger(), so the test has to
    // wait for it before looking at the window.
    lower->trigger();
    program->WaitForPlay();

    // The path is waited for first: until it changes, the position may still be that of the 720P
    // stream, and the next wait would pass at once.
    EXPECT_TRUE(Opened({32, VideoCodec::Avc})) << Player().Property("path").toStdString();
    ASSERT_TRUE(Reaches(before));
    EXPECT_LT(Position(), before + 3) << "it went on from where it was, not from the start";
    EXPECT_EQ(Box().toPlainText(), Picture({32, VideoCodec::Avc}));
    EXPECT_EQ(Box().accessibleDescription(), QString::fromUtf8("480P 标清 · AVC"));
    EXPECT_EQ(QualityName()->text(), QString::fromUtf8("480P 标清"));
    EXPECT_TRUE(Entry(QString::fromUtf8("480P 标清"))->isChecked());
    EXPECT_EQ(RequestsFor(PlayTarget).size(), asked) << "the choice asks nothing";

    EXPECT_TRUE(program->Play(Page).isEmpty());
    EXPECT_EQ(Box().toPlainText(), Picture({32, VideoCodec::Avc})) << "the next Play";
    // The kept choice also shapes the question: the last request for play addresses names quality
    // 32.
    EXPECT_TRUE(RequestsFor(PlayTarget).back().target.find("qn=32") != std::string::npos)
        << RequestsFor(PlayTarget).back().target;

    // The old window is destroyed here, so `lower` and other pointers taken from it must not be
    // used below. The service and its log of requests carry on.
    Start();
    EXPECT_TRUE(program->Play(Page).isEmpty());
    EXPECT_EQ(Box().toPlainText(), Picture({32, VideoCodec::Avc})) << "the next run";
    EXPECT_EQ(QualityName()->text(), QString::fromUtf8("480P 标清"));
}

// The service's addresses expire while the video plays (its file servers refuse them): the
// window asks for the play addresses once more and goes on with the fresh ones where it was.
TEST_F(DashInTheWindow, StreamsThatExpireWhilePlayingAreAskedForAfreshAndGoOnWhereTheyStopped)
{
    // A long video whose streams come slowly, so that a seek far ahead asks for them anew rather
    // than reading on from the connection it has or finding the file in the player's cache.
    DashFiles files = GuestFiles();
    // Long enough for the seek to 200 below to land inside the video, with 40 seconds to spare.
    files.seconds = 240;
    const QJsonObject streams = DashStreamRoutes(files);
    // Overwrites just the routes of the first place, which `streams` names, and leaves the others
    // in `routes` alone. The first use slows those streams down, the second makes them refuse.
    const auto withStreams = [&](QJsonObject routes, const std::function<QJsonObject(QJsonObject)>& answer) {
        for (auto route = streams.begin(); route != streams.end(); ++route)
            routes[route.key()] = answer(route.value().toObject());
        return routes;
    };
    service.SetRoutes(withStreams(Routes(files), [](QJsonObject stream) {
        stream.insert("rate", 40'000);
        return stream;
    }));
    EXPECT_TRUE(program->Play(Page).isEmpty());
    ASSERT_TRUE(Reaches(1.0));
    const std::size_t asked = RequestsFor(PlayTarget).size();

    DashFiles fresh = files;
    // The cid is part of the files' path, so changing it gives fresh addresses that can't be
    // mistaken for the expired ones.
    fresh.cid = 300;
    // From here the play-address route hands out the fresh place, while the old place answers 403.
    // The seek comes after this, so that its requests meet the refusal.
    service.SetRoutes(withStreams(Routes(fresh), [](const QJsonObject&) {
        return QJsonObject {{"status", 403}, {"text", "<html>403 Forbidden</html>"}, {"type", "text/html"}};
    }));
    const int stoppedAt = 200;
    SeekTo(stoppedAt);

    // The fresh files are those of the same choice at the fresh place.
    const std::string freshPlace = "/upgcxcode/65/46/300/";
    const QString freshAddress = QString::fromStdString(Here(fresh.site) + freshPlace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Player().Property("path").contains(freshAddress); }, 20'000))
        << Player().Property("path").toStdString();
    // One second of slack below 200, as a seek may land slightly early. Starting over from 0 at
    // normal speed could not reach 199 within the 20 seconds that Reaches() allows.
    ASSERT_TRUE(Reaches(stoppedAt - 1)) << Position();
    EXPECT_LT(Position(), stoppedAt + 4) << "it went on from where it stopped, not from the start";
    EXPECT_TRUE(Box().toPlainText().startsWith(freshAddress)) << Box().toPlainText().toStdString();
    const auto freshRequests = RequestsFor(freshPlace);
    std::set<std::string> freshFiles;
    for (const FakeService::Request& request : freshRequests) {
        // The query is cut off and the paths go into a set, so repeated requests for one file
        // count once and two files give a size of 2.
        freshFiles.insert(request.target.substr(0, request.target.find('?')));
        EXPECT_EQ(request.headers["referer"].toString(), "https://www.bilibili.com/") << request.target;
    }
    EXPECT_EQ(freshFiles.size(), 2u) << "the picture and the sound";
    // A second, unwanted question might come a little late, so time is allowed for it before the
    // count is compared.
    QTest::qWait(1000);
    EXPECT_EQ(RequestsFor(PlayTarget).size(), asked + 1) << "the play addresses asked for once only";
}

TEST_F(DashInTheWindow, SignedInThePlayOffersTheQualitiesThatAGuestLacks)
{
    Session session;
    // The SESSDATA value is the one the play-address route matches; with another value the service
    // would answer as for a guest.
    session.cookies = {{"SESSDATA", "s1"}, {"bili_jct", "j1"}};
    program->state.account.SignedIn(session, false);
    EXPECT_TRUE(program->Play(Page).isEmpty());
    // The member's answer adds a picture for 80, so the default choice rises from 720P to 1080P
    // with no choice made in the menu.
    EXPECT_EQ(Box().toPlainText(),
        QString::fromStdString(Here(DashPictureAddress(MemberFiles(), {80, VideoCodec::Avc}))));
    EXPECT_EQ(QualityName()->text(), QString::fromUtf8("1080P 高清"));
    ASSERT_NE(Entry(QString::fromUtf8("1080P 高清")), nullptr);
    EXPECT_TRUE(Entry(QString::fromUtf8("1080P 高清"))->isEnabled());
    ASSERT_NE(Entry(QString::fromUtf8("4K 超清（需要大会员）")), nullptr);
    EXPECT_FALSE(Entry(QString::fromUtf8("4K 超清（需要大会员）"))->isEnabled());
    EXPECT_TRUE(Opened({80, VideoCodec::Avc}));
}

TEST_F(DashInTheWindow, CopyingTheSoundsAddressPutsItOnTheClipboard)
{
    EXPECT_TRUE(program->Play(Page).isEmpty());
    // Has to exist before the action is triggered, so that it is there to answer the message box
    // and record its text.
    const MessageBoxAnswerer answering;
    WindowAction("复制音频地址")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answering.texts.isEmpty(); }, 5'000));
    EXPECT_EQ(answering.texts, QStringList {QString::fromUtf8("复制成功！")});
    EXPECT_EQ(QApplication::clipboard()->text(), Sound(Audio192K));
}

// A Play of one file and one of the short-video section leave nothing of the streams before.
TEST_F(DashInTheWindow, APlayOfOneFileOrOfTheShortVideoSectionShowsNoMenuAndOffersNoSound)
{
    // Expects the button, label and actions still to exist, hidden or disabled: it uses the
    // lookups without checking for null. The trace names the step in a failure, since both cases
    // share these checks.
    const auto nothingOfStreams = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_FALSE(QualityMenuButton()->isVisible());
        EXPECT_FALSE(QualityName()->isVisible());
        EXPECT_FALSE(WindowAction("复制音频地址")->isEnabled());
        EXPECT_FALSE(WindowAction("保存音频…")->isEnabled());
        EXPECT_EQ(Box().accessibleDescription(), QString());
        EXPECT_EQ(Box().toolTip(), QString());
    };
    EXPECT_TRUE(program->Play(Page).isEmpty());
    // Makes sure there was something to hide, or the checks after the next Play would prove
    // nothing.
    ASSERT_TRUE(QualityMenuButton()->isVisible());

    QJsonObject routes = Routes();
    // An answer with "durl" describes a single file instead of separate streams. The assignment
    // replaces the whole route, so the cookie makes no difference here.
    routes[QString(PlayTarget) + "?*"] = Text(R"({"code":0,"message":"0","data":{"durl":[{
        "url":"https://localhost:{port}/one.mp4","backup_url":[]}]}})");
    routes["/one.mp4"] = QJsonObject {
        {"file", ShortVideo()}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}};
    service.SetRoutes(routes);
    EXPECT_TRUE(program->Play(Page).isEmpty());
    EXPECT_EQ(Box().toPlainText(), QString::fromStdString(service.Url("/one.mp4")));
    nothingOfStreams("a Play of one file");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Position() > 0.2; }, 20'000));

    // The stream answers come back so that the second case also begins with the menu shown.
    service.SetRoutes(Routes());
    EXPECT_TRUE(program->Play(Page).isEmpty());
    ASSERT_TRUE(QualityMenuButton()->isVisible());
    // What this Play returns is left unchecked; the test looks just at the controls it leaves
    // behind.
    program->Play(QString::fromStdString(VideoPagePrefix + "5"));
    nothingOfStreams("a Play of the short-video section");
}

// What the window shows of the streams, as a screen reader hears it.
TEST_F(DashInTheWindow, AScreenReaderHearsTheMenuTheQualityTheHintAndTheSoundsEntries)
{
    EXPECT_TRUE(program->Play(Page).isEmpty());
    // An object without an accessible interface gives "(none)", so a failure shows that in the
    // comparison instead of crashing.
    const auto name = [](QObject* object) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(object);
        return heard ? heard->text(QAccessible::Name) : QString("(none)");
    };
    EXPECT_EQ(name(QualityMenuButton()), QString::fromUtf8("清晰度"));
    EXPECT_EQ(name(QualityName()), QString::fromUtf8("720P 准高清"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&Box())->text(QAccessible::Description),
        QString::fromUtf8("720P 准高清 · AVC"));

    QStringList entries;
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(QualityMenuButton()->menu());
    ASSERT_NE(menu, nullptr);
    // Separators are skipped and disabled entries get a suffix, so that one string comparison
    // below covers both the text and the state.
    for (int index = 0; index < menu->childCount(); ++index)
        if (QAccessibleInterface* entry = menu->child(index);
            entry && entry->role() != QAccessible::Separator)
            entries << entry->text(QAccessible::Name) + (entry->state().disabled ? " (disabled)" : "");
    // Checks that each of these is present, not their order nor that there are no more. 192K is
    // the sound's entry in the same menu.
    for (const char* heard : {"4K 超清（需要登录） (disabled)", "1080P 高清（需要登录） (disabled)",
             "720P 准高清", "480P 标清", "192K"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(heard)))
            << heard << ": " << entries.join(", ").toStdString();
}

SavesWindow* TheSavesWindow()
{
    // Null until a window of saves exists, which lets a caller use it as the condition of a wait.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* saves = dynamic_cast<SavesWindow*>(widget))
            return saves;
    return nullptr;
}

// 保存视频… and 保存音频… save the streams that play, each asked for afresh (the answers' addresses
// are past their deadline) with the choice that chose them.
TEST_F(DashInTheWindow, SavingTakesTheStreamsThatPlayAskedForAfreshAsOneFileOrTheSoundAlone)
{
    EXPECT_TRUE(program->Play(Page).isEmpty());
    // Moves away from the default 720P, so that a save which ignored the choice would fetch a
    // different picture and be noticed.
    Entry(QString::fromUtf8("480P 标清"))->trigger();
    program->WaitForPlay();
    // The streams playing came from the default place, so requests at this one show that saving
    // asked for the addresses again. Routes() still serves the default place as well, so playback
    // isn't cut off.
    DashFiles moved = GuestFiles();
    moved.cid = 300;
    service.SetRoutes(Routes(moved));

    QTemporaryDir folder;
    QStringList proposed;
    const auto save = [&](const char* action) {
        // Registered before the trigger, because a modal dialog holds trigger() up until it is
        // closed.
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The proposed name is read before the dialog is accepted, and later also gives the
            // path of the saved file.
            proposed << dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            dialog->setDirectory(folder.path());
            // accept() is protected in QFileDialog but public in QDialog. Being virtual, it still
            // runs the file dialog's own version through the cast.
            static_cast<QDialog*>(dialog)->accept();
        });
        WindowAction(action)->trigger();
        SavesWindow* saves = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The last row is taken as the latest save, and its column 5 holds the state. The
                // window is looked up on each try, since the first save may have yet to open it.
                return (saves = TheSavesWindow()) && !saves->Rows().empty()
                    && saves->Rows().back()[5] == QString::fromUtf8("已完成");
            },
            60'000))
            << action;
        return program->host().Inspect(folder.filePath(proposed.back()).toStdString());
    };

    const std::optional<MediaFacts> video = save("保存视频…");
    EXPECT_EQ(proposed.back(), QString::fromUtf8("分开的画面与声音.mp4"));
    ASSERT_TRUE(video.has_value());
    // One picture and one sound in the same file: the two separate streams were joined.
    EXPECT_EQ(std::pair(video->pictureStreams, video->soundStreams), std::pair(1, 1));
    EXPECT_NEAR(video->durationSeconds, GuestFiles().seconds, 1);
    EXPECT_FALSE(RequestsFor(DashPictureTarget(moved, {32, VideoCodec::Avc})).empty());
    EXPECT_FALSE(RequestsFor(DashSoundTarget(moved, Audio192K)).empty());
    // 720P is what a Play without a choice would take; no request for it at the new place means
    // the save kept to 480P.
    EXPECT_TRUE(RequestsFor(DashPictureTarget(moved, {64, VideoCodec::Avc})).empty())
        << "the picture that plays";

    const std::optional<MediaFacts> sound = save("保存音频…");
    EXPECT_EQ(proposed.back(), QString::fromUtf8("分开的画面与声音.m4a"));
    ASSERT_TRUE(sound.has_value());
    // No picture stream at all: the sound is saved by itself, not as a video with its picture
    // hidden.
    EXPECT_EQ(std::pair(sound->pictureStreams, sound->soundStreams), std::pair(0, 1));
}

} // namespace
