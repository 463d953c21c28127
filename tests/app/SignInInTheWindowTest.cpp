// Signing in as a user does, in the real window against the fake service over TLS, with the
// session kept in the real keyring (scripts/with-test-keyring), or in none (signin_without_keyring
// tests, where no session bus answers): the QR code read back as a phone reads it, the account
// link, the session sent with the next Play and its comment pages, and signing out.
#define ZX_USE_UTF8 1
#include "mainsite/Session.h"
#include "ui/AccountLink.h"
#include "ui/CommentList.h"
#include "ui/QrCodeView.h"
#include "ui/SignInWindow.h"
#include "support/MainSiteComments.h"
#include "support/RealWindow.h"

#include <ZXing/ReadBarcode.h>

#include <QAccessible>
#include <QDirIterator>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing::HasSubstr;
using testing::Not;

// The fake session's values, which nothing the program writes may hold.
const QString SessionValue = "fake-session-5e55%2C1781234567%2Cab*c1";
const QString CsrfValue = "fake-csrf-9c0d";
const QString RefreshToken = "fake-refresh-token-77aa";
// What the renewal gives in their place.
const QString RenewedSessionValue = "fake-renewed-5e56%2C1781299999%2Ccd*e2";
const QString RenewedCsrfValue = "fake-renewed-csrf-1d2e";
const QString RenewedRefreshToken = "fake-renewed-token-88bb";
// The code's key, and the ticket of the cross-domain address the service gives since 2026-08.
const QString CodeKey = "0123456789abcdef0123456789abcdef";
const QString CrossDomainTicket = "fake-ticket-3c4d5e6f";
const QString CodeAddress = "https://passport.bilibili.com/h5-app/passport/login/scan?navhide=1&qrcode_key="
                            "0123456789abcdef0123456789abcdef&from=";
const QString SignedInName = "扫码的用户";

QJsonObject Text(const nlohmann::json& body)
{
    return JsonText(body);
}

// The cross-domain address of a confirmed code: in the older form its query repeats the session's
// cookies; in the form seen since 2026-08 it holds a ticket.
enum class CrossDomain { WithCookies, WithTicket };

std::string CrossDomainAddress(CrossDomain form)
{
    const std::string gourl = "&gourl=https%3A%2F%2Fwww.bilibili.com";
    if (form == CrossDomain::WithTicket)
        return "https://passport.biligame.com/x/passport-login/web/crossDomain?ticket="
            + CrossDomainTicket.toStdString() + gourl + "&first_domain=.bilibili.com";
    return "https://passport.biligame.com/crossDomain?DedeUserID=42&DedeUserID__ckMd5=3f2e&Expires=15551000"
           "&SESSDATA="
        + SessionValue.toStdString() + "&bili_jct=" + CsrfValue.toStdString() + gourl;
}

QJsonObject PollState(int code, CrossDomain form = CrossDomain::WithTicket, const QJsonArray& cookies = {})
{
    const bool confirmed = code == 0;
    QJsonObject answer = Text({{"code", 0}, {"message", "0"}, {"ttl", 1},
        {"data",
            {{"url", confirmed ? CrossDomainAddress(form) : ""},
                {"refresh_token", confirmed ? RefreshToken.toStdString() : ""},
                {"timestamp", confirmed ? 1766000000123 : 0}, {"code", code},
                {"message",
                    confirmed           ? ""
                        : code == 86090 ? "二维码已扫码未确认"
                                        : "未扫码"}}}});
    answer["set-cookies"] = cookies;
    return answer;
}

// Only a request with the session's cookie gets `answer`; the others `otherwise`.
QJsonObject WithTheSession(QJsonObject answer, const QJsonObject& otherwise)
{
    answer["cookie"] = "SESSDATA=" + SessionValue;
    answer["otherwise"] = otherwise;
    return answer;
}

// Only a POST whose form holds `fields` gets `answer`; the others `otherwise`.
QJsonObject WithTheForm(QJsonObject answer, const QJsonObject& fields, const QJsonObject& otherwise)
{
    answer["form"] = fields;
    answer["otherwise"] = otherwise;
    return answer;
}

// The renewal, as the service answers a session signed in a while ago that it asks to renew: the
// page with the token, the new session for the old token, and the confirmation with both.
void AddTheRenewal(QJsonObject& routes)
{
    const QJsonObject signedOut = Text({{"code", -101}, {"message", "账号未登录"}, {"ttl", 1}});
    routes["/x/passport-login/web/cookie/info?*"]
        = WithTheSession(Text({{"code", 0}, {"message", "0"}, {"ttl", 1},
                             {"data", {{"refresh", true}, {"timestamp", 1766000000123}}}}),
            signedOut);
    routes["/correspond/1/*"]
        = QJsonObject {{"text", "<html><body><div id=\"1-name\">fake-refresh-csrf-0a1b</div></body></html>"}};
    QJsonObject renewed = Text({{"code", 0}, {"message", "0"}, {"ttl", 1},
        {"data", {{"status", 0}, {"message", ""}, {"refresh_token", RenewedRefreshToken.toStdString()}}}});
    renewed["set-cookies"]
        = QJsonArray {"SESSDATA=" + RenewedSessionValue + "; Path=/; Domain=bilibili.com; HttpOnly; Secure",
            "bili_jct=" + RenewedCsrfValue + "; Path=/; Domain=bilibili.com",
            "DedeUserID=42; Path=/; Domain=bilibili.com",
            "DedeUserID__ckMd5=3f2e; Path=/; Domain=bilibili.com", "sid=s2d; Path=/; Domain=bilibili.com"};
    routes["/x/passport-login/web/cookie/refresh"] = WithTheForm(renewed,
        {{"csrf", CsrfValue}, {"refresh_csrf", "fake-refresh-csrf-0a1b"}, {"refresh_token", RefreshToken}},
        Text({{"code", 86095}, {"message", "refresh_csrf 错误或 refresh_token 不匹配"}}));
    routes["/x/passport-login/web/confirm/refresh"]
        = WithTheForm(Text({{"code", 0}, {"message", "0"}, {"ttl", 1}}),
            {{"csrf", RenewedCsrfValue}, {"refresh_token", RefreshToken}},
            Text({{"code", -111}, {"message", "csrf 校验失败"}}));
}

// The video with two pages of comments, the second for a signed-in user alone, and the passport's
// sign-in: a code, then not scanned, scanned and confirmed in turn; a renewal, when asked for.
QJsonObject Routes(CrossDomain form = CrossDomain::WithTicket)
{
    QJsonObject routes = VideoWithComments({PageAnswer(1, 40, Replies(1, 20)),
        WithTheSession(PageAnswer(2, 40, Replies(21, 40)), PageAnswer(0, 0, {}))});
    const QJsonObject keys = routes["/x/web-interface/nav"].toObject();
    routes["/x/web-interface/nav"] = WithTheSession(
        Text({{"code", 0},
            {"data",
                {{"isLogin", true}, {"uname", SignedInName.toStdString()},
                    {"wbi_img", {{"img_url", "https://a/b/k1.png"}, {"sub_url", "https://a/b/k2.png"}}}}}}),
        keys);
    routes["/x/passport-login/web/qrcode/generate?source=main-fe-header"] = Text(
        {{"code", 0}, {"data", {{"url", CodeAddress.toStdString()}, {"qrcode_key", CodeKey.toStdString()}}}});
    const QJsonArray cookies {"SESSDATA=" + SessionValue + "; Path=/; Domain=bilibili.com; HttpOnly; Secure",
        "bili_jct=" + CsrfValue + "; Path=/; Domain=bilibili.com",
        "DedeUserID=42; Path=/; Domain=bilibili.com", "DedeUserID__ckMd5=3f2e; Path=/; Domain=bilibili.com",
        "sid=s1d; Path=/; Domain=bilibili.com"};
    routes["/x/passport-login/web/qrcode/poll?*"] = QJsonObject {
        {"sequence", QJsonArray {PollState(86101), PollState(86090), PollState(0, form, cookies)}}};
    QJsonObject signedOut
        = Text({{"code", 0}, {"status", true}, {"data", {{"redirectUrl", "https://www.bilibili.com"}}}});
    const QJsonObject badCsrf = Text({{"code", 2202}, {"message", "csrf 校验失败"}});
    routes["/login/exit/v2"] = WithTheForm(signedOut, {{"biliCSRF", CsrfValue}},
        WithTheForm(signedOut, {{"biliCSRF", RenewedCsrfValue}}, badCsrf));
    AddTheRenewal(routes);
    return routes;
}

QString PlainTextOf(const AccountLink& link)
{
    return link.Caption();
}

// What a phone's camera reads off the code as the screen shows it.
QString Scanned(QrCodeView& code)
{
    const QImage image = code.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
        static_cast<int>(image.bytesPerLine()));
    const ZXing::Result result
        = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// The sign-in dialog, once the link has opened it.
SignInWindow* DialogOf(RealWindow& program)
{
    return dynamic_cast<SignInWindow*>(program.window->findChild<QWidget*>(QStringLiteral("登录对话框")));
}

// Presses 登录 and waits until the dialog says 登录成功, as the fake service confirms the code.
void SignInThroughTheDialog(RealWindow& program)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.AccountWorkRunning(); }, 10'000));
    program.window->Account().click();
    SignInWindow* dialog = DialogOf(program);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->State() == QString::fromUtf8("登录成功"); }, 15'000))
        << dialog->State().toStdString();
}

// A home folder of the test's own, with the XDG folders under it, for as long as it lives.
class HomeOfItsOwn {
public:
    HomeOfItsOwn()
    {
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qputenv(variable, (folder_.path() + "/" + variable).toUtf8());
        qputenv("HOME", folder_.path().toUtf8());
    }
    // Every file written under it.
    QStringList Files() const
    {
        QStringList files;
        for (QDirIterator found(folder_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             found.hasNext();)
            files << found.next();
        return files;
    }

private:
    QTemporaryDir folder_;
};

// The session the keyring holds, if any.
std::optional<Session> KeptSessionOf(Host& host)
{
    const SecretRead kept = host.ReadSecret(SessionSecretName);
    return kept.secret ? ReadSession(*kept.secret) : std::nullopt;
}

// Makes the kept session one whose renewal was last asked about long ago, so that the next start
// asks the service whether to renew it.
void AgeTheKeptSession(Host& host)
{
    std::optional<Session> session = KeptSessionOf(host);
    ASSERT_TRUE(session);
    session->refreshCheckedAt = 0;
    ASSERT_EQ(host.KeepSecret(SessionSecretName, SessionSecret(*session)), KeyringOutcome::Done);
}

class SignIn : public testing::Test {
protected:
    SignIn()
    {
        program = std::make_unique<RealWindow>(service);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !program->AccountWorkRunning(); }, 10'000));
        ForgetTheKeptSession();
    }
    ~SignIn() override { ForgetTheKeptSession(); }

    void ForgetTheKeptSession() { program->host().ForgetSecret(SessionSecretName); }

    AccountLink& Link() { return program->window->Account(); }
    SignInWindow* Dialog() { return DialogOf(*program); }

    void PressTheLink() { Link().click(); }

    // Presses 登录, once the window has ended the work that keeps it busy (a press meanwhile goes
    // nowhere, as the link is disabled then), and waits for the dialog to show the code.
    void OpenTheDialog()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !program->PlayRunning() && !program->CommentWorkRunning(); }, 10'000));
        PressTheLink();
        ASSERT_NE(Dialog(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return Dialog()->State() == QString::fromUtf8("请使用手机客户端扫码"); }, 10'000))
            << Dialog()->State().toStdString();
    }

    void WaitForTheState(const char* state)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog()->State() == QString::fromUtf8(state); }, 15'000))
            << Dialog()->State().toStdString();
    }

    // Signs in, makes the kept session due for renewal and starts the program anew, with `routes`
    // from then on; waits until the check at start has ended.
    void RestartDueForRenewal(const QJsonObject& routes)
    {
        OpenTheDialog();
        WaitForTheState("登录成功");
        AgeTheKeptSession(program->host());
        service.SetRoutes(routes);
        program.reset();
        program = std::make_unique<RealWindow>(service);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !program->AccountWorkRunning(); }, 15'000));
    }

    std::vector<FakeService::Request> RequestsTo(const std::string& start) const
    {
        std::vector<FakeService::Request> found;
        for (const FakeService::Request& request : service.Requests())
            if (request.target.starts_with(start))
                found.push_back(request);
        return found;
    }

    FakeService service {Routes()};
    std::unique_ptr<RealWindow> program;
};

TEST_F(SignIn, TheCodeIsReadBackAsTheAddressTheServiceGaveSharpAndWithItsQuietZone)
{
    OpenTheDialog();
    if (const QString screenshot = qEnvironmentVariable("CLIPSCOPE_SIGNIN_SCREENSHOT");
        !screenshot.isEmpty()) {
        QTest::qWait(500); // for the display to show the code
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(screenshot));
    }
    QrCodeView& code = Dialog()->Code();
    EXPECT_EQ(Scanned(code), CodeAddress);
    const QImage image = code.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const qreal ratio = code.devicePixelRatioF();
    const int scale = qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")
        ? 1
        : qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
    EXPECT_EQ(ratio, scale) << "at the scale factor the test runs at";
    EXPECT_EQ(image.width(), qRound(code.width() * ratio)) << "drawn at the screen's own resolution";
    const int quietZone = QrCodeView::QuietZone * static_cast<int>(QrCodeView::ModuleSize * ratio);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int value = qGray(image.pixel(x, y));
            ASSERT_TRUE(value == 0 || value == 255) << "no blurred module edge at " << x << "," << y;
            const bool inQuietZone = x < quietZone || y < quietZone || x >= image.width() - quietZone
                || y >= image.height() - quietZone;
            if (inQuietZone) {
                ASSERT_EQ(value, 255) << "the quiet zone is whole at " << x << "," << y;
            }
        }
    }
}

TEST_F(SignIn, SignsInWithTheCodeAndTheNextPlayAndItsCommentPagesUseTheSession)
{
    EXPECT_EQ(PlainTextOf(Link()), QString::fromUtf8("登录"));
    EXPECT_THAT(Link().toolTip().toStdString(), HasSubstr("全部评论"));
    OpenTheDialog();
    WaitForTheState("已扫码，请在手机上确认");
    WaitForTheState("登录成功");
    EXPECT_TRUE(Dialog()->ClosingByItself());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Dialog()->isVisible(); }, 5'000)) << "closes by itself";
    EXPECT_EQ(PlainTextOf(Link()), SignedInName);
    EXPECT_THAT(Link().toolTip().toStdString(), HasSubstr("系统密钥环"));

    const SecretRead kept = program->host().ReadSecret(SessionSecretName);
    ASSERT_TRUE(kept.secret) << "kept in the keyring";
    const std::optional<Session> session = ReadSession(*kept.secret);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->Cookie("SESSDATA"), SessionValue.toStdString());
    EXPECT_EQ(session->refreshToken, RefreshToken.toStdString());
    const auto polls = RequestsTo("/x/passport-login/web/qrcode/poll");
    EXPECT_EQ(polls.size(), 3u) << "a code is polled until confirmed, and no more";
    for (const FakeService::Request& poll : polls)
        EXPECT_FALSE(poll.headers["cookie"].toString().contains("SESSDATA"));

    EXPECT_TRUE(program->Play(CommentedVideo).isEmpty());
    const auto files = RequestsTo("/x/player/wbi/playurl");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0].target, Not(HasSubstr("try_look"))) << "asks for what the account may have";
    EXPECT_THAT(files[0].headers["cookie"].toString().toStdString(),
        HasSubstr("SESSDATA=" + SessionValue.toStdString()));
    auto* list = program->window->ControlAs<CommentList>(Control::超级列表框1);
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 40; }, 10'000))
        << list->topLevelItemCount();
    for (const FakeService::Request& media : RequestsTo("/none.mp4"))
        EXPECT_FALSE(media.headers["cookie"].toString().contains("SESSDATA")) << "no cookie to a file host";
}

TEST_F(SignIn, ACommentListThatNeededSigningInGoesOnOnceSignedIn)
{
    EXPECT_TRUE(program->Play(CommentedVideo).isEmpty());
    auto* list = program->window->ControlAs<CommentList>(Control::超级列表框1);
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->Status() == QString::fromUtf8("登录后可查看更多评论"); }, 10'000));
    EXPECT_EQ(list->topLevelItemCount(), 20);
    OpenTheDialog();
    WaitForTheState("登录成功");
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 40; }, 10'000))
        << list->topLevelItemCount();
}

TEST_F(SignIn, ClosingTheDialogStopsThePolling)
{
    const std::string poll = "/x/passport-login/web/qrcode/poll";
    OpenTheDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return RequestsTo(poll).size() == 1; }, 10'000)) << "polling had begun";
    Dialog()->close();
    const std::size_t polls = RequestsTo(poll).size();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !program->AccountWorkRunning(); }, 10'000))
        << "the close ended the work, which would otherwise poll for 180 s";
    EXPECT_EQ(RequestsTo(poll).size(), polls) << "no poll after the close";
    EXPECT_EQ(PlainTextOf(Link()), QString::fromUtf8("登录"));
}

// 获取新二维码 as a screen reader presses it: it does nothing before a sign-in has started (the
// dialog is there from the start, its button hidden), and once a code could not be had, it asks
// for a new one.
TEST_F(SignIn, AScreenReadersPressOnGetANewCodeRunsOnlyOnceThereIsASignInToRun)
{
    const std::string generate = "/x/passport-login/web/qrcode/generate";
    const auto button = [this] { return QAccessible::queryAccessibleInterface(Dialog()->NewCodeButton()); };
    const auto pressAsAScreenReader = [&] {
        EXPECT_EQ(button()->text(QAccessible::Name), QString::fromUtf8("获取新二维码"));
        QAccessibleActionInterface* actions = button()->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(QAccessibleActionInterface::pressAction());
    };
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(button()->state().disabled);
    pressAsAScreenReader();
    QTest::qWait(500); // longer than the press's animated click
    EXPECT_FALSE(program->AccountWorkRunning());
    EXPECT_TRUE(RequestsTo(generate).empty()) << "nothing to run, and nothing asked for";
    EXPECT_FALSE(Dialog()->isVisible());

    QJsonObject routes = Routes();
    routes["/x/passport-login/web/qrcode/generate?source=main-fe-header"] = QJsonObject {{"sequence",
        QJsonArray {Text({{"code", -500}, {"message", "服务器错误"}}),
            routes["/x/passport-login/web/qrcode/generate?source=main-fe-header"]}}};
    service.SetRoutes(routes);
    PressTheLink();
    WaitForTheState("无法获取二维码，请检查网络后重试");
    EXPECT_TRUE(Dialog()->NewCodeButton()->isVisible());
    EXPECT_FALSE(button()->state().disabled);
    pressAsAScreenReader();
    WaitForTheState("请使用手机客户端扫码");
    EXPECT_EQ(RequestsTo(generate).size(), 2u);
    EXPECT_EQ(Scanned(Dialog()->Code()), CodeAddress);
}

TEST_F(SignIn, TheNextRunRenewsTheSessionWhenTheServiceAsksKeepingTheNewOneBeforeRetiringTheOld)
{
    RestartDueForRenewal(Routes());
    const std::optional<Session> kept = KeptSessionOf(program->host());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Cookie("SESSDATA"), RenewedSessionValue.toStdString());
    EXPECT_EQ(kept->Cookie("bili_jct"), RenewedCsrfValue.toStdString());
    EXPECT_EQ(kept->refreshToken, RenewedRefreshToken.toStdString());
    EXPECT_GT(kept->refreshCheckedAt, 0);
    const auto info = RequestsTo("/x/passport-login/web/cookie/info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_THAT(info[0].target, HasSubstr("csrf=" + CsrfValue.toStdString()));
    const auto confirms = RequestsTo("/x/passport-login/web/confirm/refresh");
    ASSERT_EQ(confirms.size(), 1u);
    ASSERT_TRUE(confirms[0].form);
    EXPECT_EQ((*confirms[0].form)["csrf"].toString(), RenewedCsrfValue) << "the new csrf";
    EXPECT_EQ((*confirms[0].form)["refresh_token"].toString(), RefreshToken) << "the old token";
    EXPECT_EQ(PlainTextOf(Link()), SignedInName);
}

// Refusals that pass, from risk control or a server that is down, while the service asks for a
// renewal: the session stays, and the next start asks again.
TEST_F(SignIn, APassingRefusalDuringTheRenewalKeepsTheSession)
{
    struct Case {
        const char* what;
        const char* route;
        QJsonObject answer;
    };
    QJsonObject status412 = Text({{"code", -412}, {"message", "请求被拦截"}});
    status412["status"] = 412;
    QJsonObject status503 {{"status", 503}, {"text", "<html><body>503 Service Unavailable</body></html>"}};
    const std::vector<Case> cases = {
        {"the token page 412", "/correspond/1/*", status412},
        {"the token page 503", "/correspond/1/*", status503},
        {"the refresh -352", "/x/passport-login/web/cookie/refresh",
            Text({{"code", -352}, {"message", "风控校验失败"}, {"ttl", 1},
                {"data", {{"v_voucher", "voucher_1"}}}})},
        {"the refresh 412", "/x/passport-login/web/cookie/refresh", status412},
        {"info without a timestamp", "/x/passport-login/web/cookie/info?*",
            Text({{"code", 0}, {"message", "0"}, {"ttl", 1}, {"data", {{"refresh", true}}}})},
    };
    OpenTheDialog();
    WaitForTheState("登录成功");
    const std::optional<Session> signedIn = KeptSessionOf(program->host());
    ASSERT_TRUE(signedIn);
    for (const Case& c : cases) {
        QJsonObject routes = Routes();
        routes[c.route] = c.answer;
        AgeTheKeptSession(program->host());
        service.SetRoutes(routes);
        program.reset();
        program = std::make_unique<RealWindow>(service);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !program->AccountWorkRunning(); }, 15'000)) << c.what;
        EXPECT_EQ(PlainTextOf(Link()), SignedInName) << c.what;
        const std::optional<Session> kept = KeptSessionOf(program->host());
        ASSERT_TRUE(kept) << c.what << ": still kept";
        EXPECT_EQ(kept->Cookie("SESSDATA"), SessionValue.toStdString()) << c.what;
        EXPECT_EQ(kept->refreshCheckedAt, 0) << c.what << ": asked again next start";
    }
    EXPECT_TRUE(RequestsTo("/x/passport-login/web/confirm/refresh").empty());
    EXPECT_EQ(RequestsTo("/x/passport-login/web/cookie/info").size(), cases.size()) << "each start asked";
}

// A redirect from the passport to another host, as from a proxy or a hijacked answer: the form
// that holds the csrf and the refresh token goes nowhere else, and no cookie from there is taken.
TEST_F(SignIn, ARedirectTakesNeitherTheSessionsFormNorItsCookiesElsewhere)
{
    const QString elsewhere = QString::fromStdString(service.Url("/collect", "127.0.0.1"));
    QJsonObject collected
        = Text({{"code", 0}, {"data", {{"status", 0}, {"refresh_token", "collected-token"}}}});
    collected["set-cookies"]
        = QJsonArray {"SESSDATA=collected-session; Path=/", "bili_jct=collected-csrf; Path=/"};
    QJsonObject routes = Routes();
    routes["/collect"] = collected;
    const QJsonObject moved {{"status", 307}, {"location", elsewhere}};
    routes["/x/passport-login/web/cookie/refresh"] = moved;
    routes["/login/exit/v2"] = moved;
    RestartDueForRenewal(routes);
    const std::optional<Session> kept = KeptSessionOf(program->host());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Cookie("SESSDATA"), SessionValue.toStdString()) << "no cookie taken from elsewhere";
    EXPECT_EQ(RequestsTo("/x/passport-login/web/cookie/refresh").size(), 1u) << "the renewal was asked";

    const MessageBoxAnswerer answering;
    Link().AccountMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return PlainTextOf(Link()) == QString::fromUtf8("登录"); }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answering.texts.isEmpty(); }, 10'000));
    EXPECT_THAT(answering.texts.join("\n").toStdString(), HasSubstr("未能通知服务"));
    EXPECT_EQ(RequestsTo("/login/exit/v2").size(), 1u);
    EXPECT_TRUE(RequestsTo("/collect").empty()) << "neither the renewal's form nor the sign-out's went there";
}

TEST_F(SignIn, TheNextRunFindsTheKeptSessionAndSigningOutEndsItOnBothSides)
{
    OpenTheDialog();
    WaitForTheState("登录成功");
    program.reset();
    program = std::make_unique<RealWindow>(service);
    ASSERT_TRUE(QTest::qWaitFor([this] { return PlainTextOf(Link()) == SignedInName; }, 10'000))
        << PlainTextOf(Link()).toStdString();

    const QList<QAction*> menu = Link().AccountMenu()->actions();
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0]->text(), QString::fromUtf8("退出登录"));
    const MessageBoxAnswerer answering;
    menu[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return PlainTextOf(Link()) == QString::fromUtf8("登录"); }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !program->AccountWorkRunning(); }, 10'000));
    const auto exits = RequestsTo("/login/exit/v2");
    ASSERT_EQ(exits.size(), 1u);
    ASSERT_TRUE(exits[0].form);
    EXPECT_EQ((*exits[0].form)["biliCSRF"].toString(), CsrfValue);
    EXPECT_TRUE(answering.texts.isEmpty()) << "the service ended the session";
    EXPECT_FALSE(program->host().ReadSecret(SessionSecretName).secret) << "forgotten here";
}

TEST_F(SignIn, AKeptSessionTheServiceNoLongerAcceptsIsDroppedAndTheLinkSaysSo)
{
    Session ended;
    TakeCookies(ended, "https://passport.bilibili.com/",
        {"SESSDATA=ended-session; Domain=bilibili.com", "bili_jct=x; Domain=bilibili.com"});
    ASSERT_EQ(program->host().KeepSecret(SessionSecretName, SessionSecret(ended)), KeyringOutcome::Done);
    program.reset();
    program = std::make_unique<RealWindow>(service);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return Link().toolTip().contains(QString::fromUtf8("已失效")); }, 10'000))
        << Link().toolTip().toStdString();
    EXPECT_EQ(PlainTextOf(Link()), QString::fromUtf8("登录"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !program->AccountWorkRunning(); }, 10'000));
    EXPECT_FALSE(program->host().ReadSecret(SessionSecretName).secret);
}

// Everything the program wrote, in a home folder of its own, and every line it logged with every
// category on, through a sign-in (with the cross-domain address in either of its forms), a renewal
// at the next start, a Play and its comment pages and a sign-out: none holds the session's values,
// the code's key or the ticket.
TEST(SignInLeavesNoTrace, NeitherInTheProgramsFilesNorInItsLogs)
{
    static QString logged;
    const QStringList secrets {SessionValue, CsrfValue, RefreshToken, RenewedSessionValue, RenewedCsrfValue,
        RenewedRefreshToken, CodeKey, CrossDomainTicket};
    for (const CrossDomain form : {CrossDomain::WithCookies, CrossDomain::WithTicket}) {
        logged.clear();
        const HomeOfItsOwn home;
        QLoggingCategory::setFilterRules("*.debug=true");
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                logged += QString::fromUtf8(context.category ? context.category : "") + ": " + message + "\n";
            });
        {
            FakeService service(Routes(form));
            const auto asked = [&service](const std::string& target) {
                const auto requests = service.Requests();
                return std::any_of(requests.begin(), requests.end(),
                    [&target](const FakeService::Request& request) { return request.target == target; });
            };
            auto program = std::make_unique<RealWindow>(service);
            SignInThroughTheDialog(*program);
            AgeTheKeptSession(program->host());
            program.reset();
            program = std::make_unique<RealWindow>(service);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !program->AccountWorkRunning(); }, 15'000));
            EXPECT_TRUE(asked("/x/passport-login/web/confirm/refresh")) << "renewed";
            EXPECT_TRUE(program->Play(CommentedVideo).isEmpty());
            program->window->ControlAs<CommentList>(Control::超级列表框1)
                ->verticalScrollBar()
                ->triggerAction(QAbstractSlider::SliderToMaximum);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !program->CommentWorkRunning(); }, 10'000));
            const MessageBoxAnswerer answering;
            program->window->Account().AccountMenu()->actions().at(0)->trigger();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !program->AccountWorkRunning(); }, 10'000));
            EXPECT_TRUE(asked("/login/exit/v2")) << "signed out";
            EXPECT_TRUE(answering.texts.isEmpty()) << answering.texts.join("\n").toStdString();
        }
        qInstallMessageHandler(before);
        QLoggingCategory::setFilterRules("");

        const int which = static_cast<int>(form);
        EXPECT_THAT(logged.toStdString(), HasSubstr("Set-Cookie: SESSDATA=…")) << "the network was logged";
        EXPECT_THAT(logged.toStdString(), HasSubstr("cookie/info?csrf=…")) << "and the renewal";
        EXPECT_THAT(logged.toStdString(), HasSubstr("qrcode_key=…")) << "and the polls";
        const QStringList written = home.Files();
        for (const QString& path : written) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray content = file.readAll();
            for (const QString& secret : secrets)
                EXPECT_FALSE(content.contains(secret.toUtf8())) << which << " " << path.toStdString();
        }
        EXPECT_FALSE(written.isEmpty()) << "the program wrote its files here (the device's cookies)";
        for (const QString& secret : secrets)
            EXPECT_FALSE(logged.contains(secret)) << which << " " << secret.toStdString();
    }
}

// No session bus answers here, so that no keyring does.
TEST(SignInWithoutAKeyring, TheSessionLivesForThisRunAloneAndNoFileIsWritten)
{
    const HomeOfItsOwn home;
    FakeService service(Routes());
    RealWindow program(service);
    SignInThroughTheDialog(program);
    SignInWindow* dialog = DialogOf(program);
    ASSERT_NE(dialog, nullptr);
    EXPECT_THAT(dialog->Note().toStdString(), HasSubstr("未找到系统密钥环"));
    EXPECT_FALSE(dialog->ClosingByItself()) << "stays open for its note to be read";
    EXPECT_TRUE(dialog->isVisible());
    QTextDocument shown;
    shown.setHtml(program.window->Account().Caption());
    EXPECT_EQ(shown.toPlainText(), SignedInName);
    EXPECT_THAT(program.window->Account().toolTip().toStdString(), HasSubstr("只在本次运行中有效"));
    EXPECT_TRUE(home.Files().isEmpty()) << home.Files().join(", ").toStdString();
}

} // namespace
