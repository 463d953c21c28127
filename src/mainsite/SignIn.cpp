#include "mainsite/SignIn.h"

#include "mainsite/Addresses.h"
#include "mainsite/Identity.h"
#include "mainsite/ServiceAnswers.h"
#include "mainsite/Signing.h"
#include "platform/digest/Digest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

using nlohmann::json;

const std::string ServiceRefreshKey = "-----BEGIN PUBLIC KEY-----\n"
                                      "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDLgd2OAkcGVtoE3ThUREbio0Eg\n"
                                      "Uc/prcajMKXvkCKFCWhJYJcLkcM2DKKcSeFpD/j6Boy538YXnR6VhcuUJOhH2x71\n"
                                      "nzPjfdTcqMz7djHum0qSZA0AyCBDABUqCrfNgCiJ00Ra7GmRj+YCK1NJEuewlb40\n"
                                      "JNrRuoEUXpabUzGB8QIDAQAB\n"
                                      "-----END PUBLIC KEY-----\n";

namespace {

const Utf8 WhatSigningInGives {"登录后可加载全部评论，并播放更高清晰度（最高 1080P）的视频。"};
const Utf8 Fetching {"正在获取二维码…"};
const Utf8 Scan {"请使用手机客户端扫码"};
const Utf8 Scanned {"已扫码，请在手机上确认"};
const Utf8 Expired {"二维码已过期"};
const Utf8 Succeeded {"登录成功"};
const Utf8 NoCode {"无法获取二维码，请检查网络后重试"};
const Utf8 Retrying {"网络连接中断，正在重试…"};
const Utf8 ForThisRun {"未找到系统密钥环：本次登录只在程序运行期间有效，不会写入任何文件。"};
const Utf8 NotKept {"系统密钥环未能保存登录信息：本次登录只在程序运行期间有效。"};

// The service's poll states (data.code).
constexpr std::int64_t NotScanned = 86101;
constexpr std::int64_t ScannedNotConfirmed = 86090;
constexpr std::int64_t CodeExpired = 86038;
constexpr std::int64_t NotSignedIn = -101;

std::string TextAt(const json& object, const char* name)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string MessageOf(const WebAnswer& web)
{
    const json root = json::parse(web.body.begin(), web.body.end(), nullptr, false);
    return TextAt(root, "message");
}

// A request to the passport or API hosts, with the session's cookies and a browser's manner. It
// follows no redirect, so that its cookies and form, which hold the session, go nowhere else.
WebRequest ServiceRequest(
    const std::string& url, const Session& session, std::optional<std::string> form = {})
{
    return {url, HeaderFieldsFor(url, Identity {}, session), false, std::move(form)};
}

bool IsQrCodeKey(const std::string& key)
{
    return key.size() == 32
        && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c); });
}

// What the nav answer says of the session: the account's name when signed in.
enum class Check { SignedIn, NotSignedIn, Unknown };
struct SessionCheck {
    Check check = Check::Unknown;
    std::string name = {};
};

SessionCheck CheckSession(Network& network, const Session& session)
{
    const ServiceAnswer answer
        = ReadServiceAnswer(network.HttpGet(ServiceRequest(SessionCheckRequest, session)));
    if (answer.code == NotSignedIn)
        return {Check::NotSignedIn, {}};
    if (!answer.Succeeded())
        return {};
    const auto isLogin = answer.data.is_object() ? answer.data.find("isLogin") : answer.data.end();
    if (isLogin == answer.data.end() || !isLogin->is_boolean())
        return {};
    if (!isLogin->get<bool>())
        return {Check::NotSignedIn, {}};
    return {Check::SignedIn, TextAt(answer.data, "uname")};
}

// Keeps the session in the keyring and tells the account.
KeyringOutcome Keep(Window& window, Secrets& secrets, Account& account, const Session& session)
{
    const KeyringOutcome kept = secrets.KeepSecret(SessionSecretName, SessionSecret(session));
    account.SignedIn(session, kept == KeyringOutcome::Done);
    window.ShowAccount(account.View());
    return kept;
}

// The dialog's note on where the session is kept.
Utf8 NoteOn(KeyringOutcome kept)
{
    if (kept == KeyringOutcome::NoKeyring)
        return ForThisRun;
    return kept == KeyringOutcome::Done ? Utf8 {} : NotKept;
}

// Signs out here; gives false when the keyring still holds the session's item, which is then at
// least overwritten with an empty session, so that the next start finds none.
bool Forget(Window& window, Secrets& secrets, Account& account, bool ended)
{
    const bool kept = account.Kept();
    const KeyringOutcome forgotten = secrets.ForgetSecret(SessionSecretName);
    account.SignedOut(ended);
    window.ShowAccount(account.View());
    if (forgotten == KeyringOutcome::Done || (forgotten == KeyringOutcome::NoKeyring && !kept))
        return true;
    secrets.KeepSecret(SessionSecretName, SessionSecret(Session {}));
    return false;
}

// The state of the code, polled until it ends; gives whether the work is over (false when the
// dialog closed meanwhile).
class QrCodeSignIn {
public:
    QrCodeSignIn(Window& window, Network& network, Clock& clock, Secrets& secrets, Account& account,
        SignInDialog& dialog)
        : window_(window)
        , network_(network)
        , clock_(clock)
        , secrets_(secrets)
        , account_(account)
        , dialog_(dialog)
    {
    }

    void Run()
    {
        dialog_.Show({.state = Fetching});
        const WebAnswer web = network_.HttpGet(ServiceRequest(QrCodeRequest, {}));
        const ServiceAnswer answer = ReadServiceAnswer(web);
        const std::string code = TextAt(answer.data, "url");
        key_ = TextAt(answer.data, "qrcode_key");
        if (!answer.Succeeded() || !IsQrCodeKey(key_) || !IsHttpsAddress(code)) {
            dialog_.Show({.state = NoCode, .offersNewCode = true});
            return;
        }
        view_ = {.code = Utf8 {code}, .state = Scan};
        dialog_.Show(view_);
        const auto shown = clock_.SteadyTime();
        while (dialog_.Wait(PollInterval)) {
            if (clock_.SteadyTime() - shown >= QrCodeLifetime) {
                Expire();
                return;
            }
            if (!Poll())
                return;
        }
    }

private:
    // One poll; false once the code has come to its end.
    bool Poll()
    {
        const WebAnswer web = network_.HttpGet(ServiceRequest(QrCodePollRequest(key_), {}));
        const ServiceAnswer answer = ReadServiceAnswer(web);
        if (!answer.Succeeded()) {
            if (answer.status != 0 && answer.code)
                return Failed(MessageOf(web));
            Show(Retrying);
            return true;
        }
        const json* state
            = answer.data.is_object() && answer.data.contains("code") ? &answer.data["code"] : nullptr;
        if (!state || !state->is_number_integer())
            return Failed({});
        switch (state->get<std::int64_t>()) {
        case NotScanned: Show(Scan); return true;
        case ScannedNotConfirmed: Show(Scanned); return true;
        case CodeExpired: return Expire();
        case 0: return Confirmed(web, answer);
        default: return Failed(TextAt(answer.data, "message"));
        }
    }

    bool Confirmed(const WebAnswer& web, const ServiceAnswer& answer)
    {
        Session session;
        TakeCookies(session, QrCodePollRequest(key_), web.cookies);
        if (const std::string token = TextAt(answer.data, "refresh_token"); IsRefreshToken(token))
            session.refreshToken = token;
        session.refreshCheckedAt = clock_.UnixTime();
        const SessionCheck check
            = session.SignedIn() ? CheckSession(network_, session) : SessionCheck {Check::NotSignedIn};
        if (check.check != Check::SignedIn)
            return Failed(check.check == Check::Unknown ? "无法确认登录状态" : "服务未接受此次登录");
        session.accountName = check.name;
        const Utf8 note = NoteOn(Keep(window_, secrets_, account_, session));
        dialog_.Show({.state = Succeeded, .note = note, .signedIn = true});
        return false;
    }

    bool Expire()
    {
        dialog_.Show({.state = Expired, .offersNewCode = true});
        return false;
    }

    bool Failed(const std::string& why)
    {
        dialog_.Show(
            {.state = Utf8 {"登录失败" + (why.empty() ? std::string() : "：" + why)}, .offersNewCode = true});
        return false;
    }

    void Show(const Utf8& state)
    {
        if (view_.state == state)
            return;
        view_.state = state;
        dialog_.Show(view_);
    }

    Window& window_;
    Network& network_;
    Clock& clock_;
    Secrets& secrets_;
    Account& account_;
    SignInDialog& dialog_;
    std::string key_;
    SignInView view_;
};

// The refresh token page's token: the text of its element with id 1-name.
std::string RefreshCsrfIn(const Bytes& page)
{
    const std::string text(page.begin(), page.end());
    const std::string opening = "<div id=\"1-name\">";
    const std::size_t start = text.find(opening);
    if (start == std::string::npos)
        return {};
    const std::size_t end = text.find("</div>", start + opening.size());
    return end == std::string::npos ? std::string()
                                    : text.substr(start + opening.size(), end - start - opening.size());
}

// How a renewal went. Only the service's word that the session is over ends it: any other
// failure (a refusal that passes, no answer, an answer of another shape) leaves it for next time.
enum class Renewal { NotNeeded, Renewed, Ended, Later };

// The refresh's word that the token or refresh_csrf no longer holds: with -101, the only answer
// that ends the session.
constexpr std::int64_t RefreshRefused = 86095;

struct Renewed {
    Renewal renewal = Renewal::Later;
    Session session = {}; // with Renewed: the new session, not yet confirmed
};

// The renewal as the service's web page does it: asked whether to renew, the page that proves
// the time, and the renewal; the confirmation that retires the old session comes once the new
// one is kept.
Renewed Renew(Network& network, const std::string& refreshKey, const Session& session)
{
    const std::string csrf = session.Cookie("bili_jct");
    const ServiceAnswer info = ReadServiceAnswer(
        network.HttpGet(ServiceRequest(RefreshInfoRequest + "?csrf=" + QueryEncoded(csrf), session)));
    if (info.code == NotSignedIn)
        return {Renewal::Ended};
    if (!info.Succeeded() || !info.data.is_object())
        return {Renewal::Later};
    const auto refresh = info.data.find("refresh");
    const auto timestamp = info.data.find("timestamp");
    if (refresh == info.data.end() || !refresh->is_boolean() || !refresh->get<bool>())
        return {Renewal::NotNeeded};
    if (timestamp == info.data.end() || !timestamp->is_number_integer() || session.refreshToken.empty())
        return {Renewal::Later};

    const std::string path
        = RsaOaepSha256Hex(refreshKey, "refresh_" + std::to_string(timestamp->get<std::int64_t>()));
    if (path.empty())
        return {Renewal::Later};
    const WebAnswer page = network.HttpGet(ServiceRequest(RefreshTokenPage(path), session));
    const std::string refreshCsrf = page.status == 200 ? RefreshCsrfIn(page.body) : std::string();
    if (refreshCsrf.empty())
        return {Renewal::Later};

    const WebAnswer renewed = network.HttpGet(ServiceRequest(RefreshRequest, session,
        "csrf=" + QueryEncoded(csrf) + "&refresh_csrf=" + QueryEncoded(refreshCsrf)
            + "&source=main_web&refresh_token=" + QueryEncoded(session.refreshToken)));
    const ServiceAnswer answer = ReadServiceAnswer(renewed);
    if (answer.code == NotSignedIn || answer.code == RefreshRefused)
        return {Renewal::Ended};
    Session next = session;
    TakeCookies(next, RefreshRequest, renewed.cookies);
    next.refreshToken = TextAt(answer.data, "refresh_token");
    if (!answer.Succeeded() || !IsRefreshToken(next.refreshToken) || !next.SignedIn()
        || next.Cookie("SESSDATA") == session.Cookie("SESSDATA"))
        return {Renewal::Later};
    return {Renewal::Renewed, std::move(next)};
}

// Retires the session that `renewed` replaced, whose token was `oldToken`. The new session works
// whether or not the service hears of it.
void ConfirmRenewal(Network& network, const Session& renewed, const std::string& oldToken)
{
    network.HttpGet(ServiceRequest(RefreshConfirmRequest, renewed,
        "csrf=" + QueryEncoded(renewed.Cookie("bili_jct")) + "&refresh_token=" + QueryEncoded(oldToken)));
}

} // namespace

std::string QrCodePollRequest(const std::string& key)
{
    return PassportSite + "/x/passport-login/web/qrcode/poll?qrcode_key=" + QueryEncoded(key)
        + "&source=main-fe-header";
}

std::string RefreshTokenPage(const std::string& correspondPath)
{
    return SiteOrigin + "/correspond/1/" + correspondPath;
}

Account::Account(const Account& other)
    : refreshKey(other.refreshKey)
{
    const std::lock_guard guard(other.lock_);
    session_ = other.session_;
    kept_ = other.kept_;
    ended_ = other.ended_;
}

Session Account::Current() const
{
    const std::lock_guard guard(lock_);
    return session_;
}

bool Account::Kept() const
{
    const std::lock_guard guard(lock_);
    return kept_;
}

AccountView Account::View() const
{
    const std::lock_guard guard(lock_);
    if (session_.SignedIn()) {
        const std::string name = session_.accountName.empty() ? std::string("已登录") : session_.accountName;
        const std::string where = kept_ ? "登录信息保存在系统密钥环中。" : "登录信息只在本次运行中有效。";
        return {Utf8 {name}, Utf8 {"已登录：" + name + "\n" + where + "\n" + WhatSigningInGives.bytes}};
    }
    if (ended_)
        return {{}, Utf8 {"上次的登录已失效，请重新登录。\n" + WhatSigningInGives.bytes}};
    return {{}, WhatSigningInGives};
}

void Account::SignedIn(Session session, bool kept)
{
    const std::lock_guard guard(lock_);
    session_ = std::move(session);
    kept_ = kept;
    ended_ = false;
}

void Account::SignedOut(bool ended)
{
    const std::lock_guard guard(lock_);
    session_ = {};
    kept_ = false;
    ended_ = ended;
}

SignInTask SignInWithQrCode(
    Window& window, Network& network, Clock& clock, Secrets& secrets, Account& account)
{
    return {[&window, &network, &clock, &secrets, &account](SignInDialog& dialog) {
        QrCodeSignIn(window, network, clock, secrets, account, dialog).Run();
    }};
}

void CheckKeptSession(Window& window, Network& network, Clock& clock, Secrets& secrets, Account& account)
{
    const SecretRead read = secrets.ReadSecret(SessionSecretName);
    std::optional<Session> session = read.secret ? ReadSession(*read.secret) : std::nullopt;
    if (!session || !session->SignedIn()) {
        window.ShowAccount(account.View());
        return;
    }
    const SessionCheck check = CheckSession(network, *session);
    if (check.check == Check::NotSignedIn) {
        Forget(window, secrets, account, true);
        return;
    }
    if (check.check == Check::SignedIn && !check.name.empty() && check.name != session->accountName) {
        // The name the service gives now is kept too, so that the keyring holds what the link shows.
        session->accountName = check.name;
        secrets.KeepSecret(SessionSecretName, SessionSecret(*session));
    }
    account.SignedIn(*session, true);
    window.ShowAccount(account.View());
    if (check.check != Check::SignedIn || clock.UnixTime() - session->refreshCheckedAt < RefreshCheckSeconds)
        return;
    Renewed renewal = Renew(network, account.refreshKey, *session);
    switch (renewal.renewal) {
    case Renewal::Later: return;
    case Renewal::Ended: Forget(window, secrets, account, true); return;
    case Renewal::NotNeeded:
        session->refreshCheckedAt = clock.UnixTime();
        Keep(window, secrets, account, *session);
        return;
    case Renewal::Renewed:
        // Kept first: the old session is retired only once the keyring holds the new one, so
        // that a failed write leaves the next start a session that works.
        renewal.session.refreshCheckedAt = clock.UnixTime();
        if (Keep(window, secrets, account, renewal.session) == KeyringOutcome::Done)
            ConfirmRenewal(network, renewal.session, session->refreshToken);
        return;
    }
}

void SignOut(Window& window, Network& network, Secrets& secrets, Account& account)
{
    const Session session = account.Current();
    if (!session.SignedIn())
        return;
    const WebAnswer web = network.HttpGet(
        ServiceRequest(SignOutRequest, session, "biliCSRF=" + QueryEncoded(session.Cookie("bili_jct"))));
    if (!Forget(window, secrets, account, false))
        window.ShowMessage(Utf8 {"无法从密钥环中删除登录信息，请手动删除 clipscope 项"}, MessageStyle::Error);
    if (!ReadServiceAnswer(web).Succeeded())
        window.ShowMessage(
            Utf8 {"已在本机退出登录，但未能通知服务结束该登录。可在手机客户端的登录设备管理中将其移除。"},
            MessageStyle::Information);
}
