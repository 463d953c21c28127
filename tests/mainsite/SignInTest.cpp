/*
 * Runs the sign-in by QR code, the check of a kept session at start, its renewal and the sign-out
 * against a FakeHost that stands in for the network, the clock, the keyring and the window. A test
 * first sets what each address answers, then runs one step to its end, and then reads the requests
 * sent, the secrets kept, the views shown and the Account. The Account holds the session of the
 * running program and the host's secrets hold the one for the next start, and many tests compare
 * the two. Time passes only as the fake host is told, so minutes of polling take no real time.
 */
#include "mainsite/SignIn.h"

#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

const std::string Generate = "https://passport.bilibili.com/x/passport-login/web/qrcode/generate";
const std::string Poll = "https://passport.bilibili.com/x/passport-login/web/qrcode/poll";
const std::string Nav = "https://api.bilibili.com/x/web-interface/nav";
const std::string Exit = "https://passport.bilibili.com/login/exit/v2";
const std::string Info = "https://passport.bilibili.com/x/passport-login/web/cookie/info";
const std::string Refresh = "https://passport.bilibili.com/x/passport-login/web/cookie/refresh";
const std::string Confirm = "https://passport.bilibili.com/x/passport-login/web/confirm/refresh";
const std::string Correspond = "https://www.bilibili.com/correspond/1/";
// The path after this prefix is encrypted with random padding and differs at each run, so the
// answer is set for a pattern instead of a fixed address.
const std::string AnyCorrespond = Correspond + "*";
const std::string Key = "0123456789abcdef0123456789abcdef";
// Built from Key, which has to be defined above it: globals of one source file are initialised in
// the order they are written.
const std::string CodeUrl
    = "https://passport.bilibili.com/h5-app/passport/login/scan?navhide=1&qrcode_key=" + Key + "&from=";

Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// An HTTP 200 with the given body. The cookies are raw Set-Cookie fields, attributes included, as
// TakeCookies reads them.
WebAnswer Answer(const std::string& body, std::vector<std::string> cookies = {})
{
    WebAnswer answer;
    answer.status = 200;
    answer.body = B(body);
    answer.cookies = std::move(cookies);
    return answer;
}

// Two codes are in play: the outer 0 says that the poll itself was answered, the inner one gives
// the state of the QR code. The token goes into the JSON text unescaped, so a caller can pass an
// escape sequence for the parser to decode.
WebAnswer PollState(int code, const std::string& token = "")
{
    return Answer(R"({"code":0,"message":"0","data":{"url":"","refresh_token":")" + token
        + R"(","timestamp":0,"code":)" + std::to_string(code) + R"(,"message":"state"}})");
}

const std::vector<std::string> SessionCookies = {
    "SESSDATA=s1%2C1781234567%2Cab*c1; Path=/; Domain=bilibili.com; HttpOnly; Secure",
    "bili_jct=j1; Path=/; Domain=bilibili.com",
    "DedeUserID=42; Path=/; Domain=bilibili.com",
    "DedeUserID__ckMd5=m1; Path=/; Domain=bilibili.com",
    "sid=d1; Path=/; Domain=bilibili.com",
};

// The session arrives in two parts: the cookies in the header fields of the confirming poll, the
// refresh token in its body.
WebAnswer Confirmed()
{
    WebAnswer answer = PollState(0, "token-1");
    answer.cookies = SessionCookies;
    return answer;
}

// The name differs from the one in KeptSession, so a test can tell whether the name came from this
// answer or from the keyring.
const std::string SignedInNav
    = R"({"code":0,"data":{"isLogin":true,"mid":42,"uname":"测试账号","wbi_img":{}}})";
const std::string SignedOutNav = R"({"code":-101,"message":"账号未登录","data":{"isLogin":false}})";

// The dialog as the sign-in sees it: every view it was shown, and its waits, which pass the
// host's time; it closes at the wait `closesAtWait`.
class RecordingDialog : public SignInDialog {
public:
    // The default is over a billion waits, so a dialog made without a number stays open for the
    // whole test. The host is held by reference and must outlive the dialog.
    explicit RecordingDialog(FakeHost& host, int closesAtWait = 1 << 30)
        : host_(host)
        , closesAtWait_(closesAtWait)
    {
    }
    void Show(const SignInView& view) override { views.push_back(view); }
    bool Wait(std::chrono::milliseconds duration) override
    {
        // Recorded before the check for closing, so the wait that the close ends is counted too.
        // With closesAtWait 3, the first two waits return true, the third returns false, and three
        // entries are left.
        waits.push_back(duration);
        requestsAtWait.push_back(host_.WebRequests().size());
        if (static_cast<int>(waits.size()) >= closesAtWait_)
            return false;
        // Moves the fake clock on by the full wait, which is what lets a code run out. A wait
        // ended by the close passes no time.
        host_.PassTime(duration);
        return true;
    }
    std::vector<std::string> States() const
    {
        std::vector<std::string> states;
        for (const SignInView& view : views)
            states.push_back(view.state.bytes);
        return states;
    }

    std::vector<SignInView> views;
    std::vector<std::chrono::milliseconds> waits;
    std::vector<std::size_t> requestsAtWait; // how many requests had gone out at each wait

private:
    FakeHost& host_;
    int closesAtWait_;
};

// The address to draw and the key to poll with are separate fields of the answer, though the
// address holds the key as well.
void AnswerACode(FakeHost& host)
{
    host.AnswerWeb(Generate,
        Answer(R"({"code":0,"message":"0","ttl":1,"data":{"url":")" + CodeUrl + R"(","qrcode_key":")" + Key
            + R"("}})"));
}

// Counts by prefix, so a poll counts whatever its query, and a correspond request whatever its
// encrypted path. That works because none of the addresses above, apart from the pattern, begins
// with another.
int Count(const FakeHost& host, const std::string& address)
{
    int count = 0;
    for (const std::string& url : host.WebRequestUrls())
        count += url.rfind(address, 0) == 0 ? 1 : 0;
    return count;
}

// Gives the value after "Cookie: ", which is 8 characters long, or an empty string when the
// request has no such field.
std::string CookieOf(const WebRequest& request)
{
    for (const std::string& field : request.headers)
        if (field.rfind("Cookie: ", 0) == 0)
            return field.substr(8);
    return {};
}

// The fake host fills all four host roles that the sign-in asks for. run works through the whole
// dialog before it returns, so tests can look at the results right after the call.
void RunSignIn(FakeHost& host, Account& account, SignInDialog& dialog)
{
    SignInWithQrCode(host, host, host, host, account).run(dialog);
}

TEST(SignIn, ShowsTheCodeAndEachStateInTurnThenKeepsTheConfirmedSession)
{
    FakeHost host;
    Account account;
    AnswerACode(host);
    // The answers to one address are used up in order: two polls find the code unscanned, the
    // third scanned, the fourth confirmed.
    host.AnswerWeb(Poll, PollState(86101));
    host.AnswerWebThen(Poll, PollState(86101));
    host.AnswerWebThen(Poll, PollState(86090));
    host.AnswerWebThen(Poll, Confirmed());
    host.AnswerWeb(Nav, Answer(SignedInNav));
    RecordingDialog dialog(host);
    RunSignIn(host, account, dialog);

    // Four polls give only three states after the first view: the second 86101 changes nothing and
    // adds no view.
    EXPECT_THAT(dialog.States(),
        ElementsAre("正在获取二维码…", "请使用手机客户端扫码", "已扫码，请在手机上确认", "登录成功"));
    EXPECT_EQ(dialog.views[1].code.bytes, CodeUrl) << "the code holds the address the service gave";
    EXPECT_EQ(dialog.views[2].code.bytes, CodeUrl);
    EXPECT_TRUE(dialog.views.back().signedIn);
    EXPECT_TRUE(dialog.views.back().note.bytes.empty());
    EXPECT_THAT(host.WebRequestUrls(),
        ElementsAre(HasSubstr("/qrcode/generate"), HasSubstr("qrcode_key=" + Key),
            HasSubstr("qrcode_key=" + Key), HasSubstr("qrcode_key=" + Key), HasSubstr("qrcode_key=" + Key),
            Nav));
    EXPECT_THAT(host.SideBySideSets(), IsEmpty()) << "one request in flight at a time";
    // One wait of 1.5 s goes with each of the four polls. The matcher counts this length alone and
    // allows waits of other lengths.
    EXPECT_THAT(dialog.waits, Contains(std::chrono::milliseconds(1500)).Times(4));
    EXPECT_EQ(CookieOf(host.WebRequests()[1]), "") << "no cookies before signing in";
    // The last request is nav. It already carries the new cookies, so it is the new session that
    // the service is asked about.
    EXPECT_THAT(CookieOf(host.WebRequests().back()), HasSubstr("SESSDATA=s1%2C1781234567%2Cab*c1"));

    const Session session = account.Current();
    EXPECT_EQ(session.Cookie("SESSDATA"), "s1%2C1781234567%2Cab*c1");
    EXPECT_EQ(session.refreshToken, "token-1");
    EXPECT_EQ(session.accountName, "测试账号");
    // Guards the at() below, which would throw if the keyring held no such item.
    ASSERT_TRUE(host.Secrets().count(SessionSecretName));
    EXPECT_EQ(ReadSession(host.Secrets().at(SessionSecretName)), session) << "kept in the keyring whole";
    ASSERT_FALSE(host.AccountViews().empty());
    EXPECT_EQ(host.AccountViews().back().name.bytes, "测试账号");
    EXPECT_THAT(host.AccountViews().back().tooltip.bytes, HasSubstr("系统密钥环"));
}

TEST(SignIn, ACodeEndsWhenTheServiceSaysSoOrItsTimeIsUpAndNoNewOneIsAskedFor)
{
    for (const bool serviceSaysSo : {true, false}) {
        FakeHost host;
        Account account;
        AnswerACode(host);
        // The last answer set for an address is repeated, so without the 86038 below the service
        // says "not scanned" for as long as it is asked, and only the clock ends the code.
        host.AnswerWeb(Poll, PollState(86101));
        if (serviceSaysSo)
            host.AnswerWebThen(Poll, PollState(86038));
        RecordingDialog dialog(host);
        RunSignIn(host, account, dialog);
        EXPECT_EQ(dialog.States().back(), "二维码已过期") << serviceSaysSo;
        EXPECT_TRUE(dialog.views.back().offersNewCode);
        EXPECT_TRUE(dialog.views.back().code.bytes.empty()) << "an ended code is not shown";
        EXPECT_EQ(Count(host, Generate), 1);
        // Each poll comes after a wait of 1.5 s: 119 polls take 178.5 s, and the 120th wait
        // reaches 180 s, where the code ends without another poll. When the service says so, the
        // second poll is the last.
        EXPECT_EQ(Count(host, Poll), serviceSaysSo ? 2 : 119) << "polled until 180 s had passed";
        EXPECT_FALSE(account.Current().SignedIn());
        EXPECT_TRUE(host.Secrets().empty());
    }
}

TEST(SignIn, ClosingTheDialogStopsThePolling)
{
    FakeHost host;
    Account account;
    AnswerACode(host);
    host.AnswerWeb(Poll, PollState(86101));
    // Two waits run their course and are each followed by a poll; the third is cut short, and its
    // poll must not go out.
    RecordingDialog dialog(host, 3);
    RunSignIn(host, account, dialog);
    ASSERT_EQ(dialog.requestsAtWait.size(), 3u) << "the third wait is the one the close ended";
    EXPECT_EQ(Count(host, Poll), 2) << "polled before the close";
    // The total at the end equals the number noted when the last wait began, so nothing was sent
    // after it.
    EXPECT_EQ(host.WebRequests().size(), dialog.requestsAtWait.back()) << "no request after the close";
    EXPECT_EQ(host.WebRequestUrls().back().rfind(Poll, 0), 0u);
}

TEST(SignIn, WithoutAKeyringTheSessionLivesForThisRunAndTheDialogSaysSo)
{
    // A keyring that is absent and one that fails lead to the same result: the sign-in succeeds,
    // but the session is lost when the program ends.
    for (const KeyringOutcome keyring : {KeyringOutcome::NoKeyring, KeyringOutcome::Failed}) {
        FakeHost host;
        host.KeyringAnswers(keyring);
        Account account;
        AnswerACode(host);
        host.AnswerWeb(Poll, Confirmed());
        host.AnswerWeb(Nav, Answer(SignedInNav));
        RecordingDialog dialog(host);
        RunSignIn(host, account, dialog);
        EXPECT_EQ(dialog.States().back(), "登录成功");
        EXPECT_THAT(dialog.views.back().note.bytes, HasSubstr("只在程序运行期间有效"));
        EXPECT_TRUE(account.Current().SignedIn());
        EXPECT_THAT(host.AccountViews().back().tooltip.bytes, HasSubstr("只在本次运行中有效"));
        EXPECT_TRUE(host.Secrets().empty());
        EXPECT_TRUE(host.CacheFiles().empty()) << "nothing falls back to a file";
    }
}

TEST(SignIn, EveryWayItFailsIsSaidAndLeavesTheUserSignedOut)
{
    struct Case {
        const char* what;
        // Sets the answers for one row on a host made for that row, so that no answer or secret
        // carries over to the next.
        std::function<void(FakeHost&)> answer;
        const char* state;
    };
    // Where the service gives a message, from the inner state or the outer refusal, the dialog
    // shows it. In the row without cookies nav would say signed in, so the missing cookies alone
    // must fail it; the last row has the cookies, and nav alone must fail it.
    const std::vector<Case> cases = {
        {"no code",
            [](FakeHost& host) { host.AnswerWeb(Generate, WebAnswer::Failed(WebFailure::NoConnection)); },
            "无法获取二维码，请检查网络后重试"},
        {"a damaged key",
            [](FakeHost& host) {
                host.AnswerWeb(
                    Generate, Answer(R"({"code":0,"data":{"url":"https://x","qrcode_key":"short"}})"));
            },
            "无法获取二维码，请检查网络后重试"},
        {"a state nobody knows",
            [](FakeHost& host) {
                AnswerACode(host);
                host.AnswerWeb(Poll, Answer(R"({"code":0,"data":{"code":86099,"message":"奇怪的状态"}})"));
            },
            "登录失败：奇怪的状态"},
        {"the poll refused",
            [](FakeHost& host) {
                AnswerACode(host);
                host.AnswerWeb(Poll, Answer(R"({"code":-400,"message":"请求错误"})"));
            },
            "登录失败：请求错误"},
        {"confirmed without cookies",
            [](FakeHost& host) {
                AnswerACode(host);
                host.AnswerWeb(Poll, PollState(0, "token-1"));
                host.AnswerWeb(Nav, Answer(SignedInNav));
            },
            "登录失败：服务未接受此次登录"},
        {"confirmed, yet nav says signed out",
            [](FakeHost& host) {
                AnswerACode(host);
                host.AnswerWeb(Poll, Confirmed());
                host.AnswerWeb(Nav, Answer(SignedOutNav));
            },
            "登录失败：服务未接受此次登录"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        Account account;
        c.answer(host);
        RecordingDialog dialog(host);
        RunSignIn(host, account, dialog);
        EXPECT_EQ(dialog.States().back(), c.state) << c.what;
        EXPECT_TRUE(dialog.views.back().offersNewCode) << c.what;
        EXPECT_FALSE(account.Current().SignedIn()) << c.what;
        // Nothing may stay in the keyring either, or the next start would take up a session that
        // the sign-in had rejected.
        EXPECT_TRUE(host.Secrets().empty()) << c.what;
    }
}

TEST(SignIn, APollWithoutAnAnswerIsAskedAgain)
{
    FakeHost host;
    Account account;
    AnswerACode(host);
    // A lost connection says nothing about the code itself, so the same code is polled again and
    // the second answer confirms it.
    host.AnswerWeb(Poll, WebAnswer::Failed(WebFailure::ConnectionLost));
    host.AnswerWebThen(Poll, Confirmed());
    host.AnswerWeb(Nav, Answer(SignedInNav));
    RecordingDialog dialog(host);
    RunSignIn(host, account, dialog);
    EXPECT_THAT(dialog.States(),
        ElementsAre("正在获取二维码…", "请使用手机客户端扫码", "网络连接中断，正在重试…", "登录成功"));
    EXPECT_TRUE(account.Current().SignedIn());
}

// checkedAt decides whether a renewal is due: 0 lies far in the past and makes it due, the host's
// present time does not.
Session KeptSession(std::int64_t checkedAt)
{
    Session session;
    // Exit serves here as an https address of the main site; TakeCookies would drop the cookies if
    // they came from elsewhere.
    TakeCookies(session, Exit, SessionCookies);
    session.refreshToken = "token-1";
    session.accountName = "旧名字";
    session.refreshCheckedAt = checkedAt;
    return session;
}

TEST(CheckKeptSession, WithNothingKeptAsksTheServiceNothing)
{
    // An empty keyring and no keyring at all both mean signed out, and neither is worth a request
    // or more than one view.
    for (const KeyringOutcome keyring : {KeyringOutcome::Done, KeyringOutcome::NoKeyring}) {
        FakeHost host;
        host.KeyringAnswers(keyring);
        Account account;
        CheckKeptSession(host, host, host, host, account);
        EXPECT_TRUE(host.WebRequests().empty());
        ASSERT_EQ(host.AccountViews().size(), 1u);
        EXPECT_EQ(host.AccountViews()[0].name.bytes, "");
        EXPECT_THAT(host.AccountViews()[0].tooltip.bytes, HasSubstr("登录后可加载全部评论"));
    }
}

TEST(CheckKeptSession, ASessionTheServiceNoLongerAcceptsIsForgottenQuietly)
{
    FakeHost host;
    // Checked just now, so no renewal is due and the answer from nav alone decides.
    host.PutSecret(SessionSecretName, SessionSecret(KeptSession(host.UnixTime())));
    host.AnswerWeb(Nav, Answer(SignedOutNav));
    Account account;
    CheckKeptSession(host, host, host, host, account);
    EXPECT_TRUE(host.Secrets().empty());
    EXPECT_FALSE(account.Current().SignedIn());
    EXPECT_TRUE(host.Messages().empty()) << "quietly";
    EXPECT_EQ(host.AccountViews().back().name.bytes, "");
    EXPECT_THAT(host.AccountViews().back().tooltip.bytes, HasSubstr("上次的登录已失效"));
}

// The account's name as the service gives it at start is what the keyring holds too, whether or
// not a renewal follows.
TEST(CheckKeptSession, TheNameTheServiceGivesNowIsKept)
{
    // A checkedAt of 0 leads on into the renewal, the present time stops after nav. The new name
    // must be in the keyring on both paths.
    for (const bool renewalDue : {false, true}) {
        FakeHost host;
        host.PutSecret(SessionSecretName, SessionSecret(KeptSession(renewalDue ? 0 : host.UnixTime())));
        host.AnswerWeb(Nav, Answer(SignedInNav));
        Account account;
        CheckKeptSession(host, host, host, host, account);
        ASSERT_TRUE(account.Current().SignedIn()) << renewalDue;
        EXPECT_EQ(account.Current().accountName, "测试账号") << renewalDue;
        // Compares whole sessions, so the time of the last check has to agree as well as the name.
        EXPECT_EQ(ReadSession(host.Secrets().at(SessionSecretName)), account.Current()) << renewalDue;
    }
}

TEST(CheckKeptSession, ASessionTheServiceCannotBeAskedAboutStays)
{
    FakeHost host;
    // A renewal would be due, which gives the count of Info requests below its meaning: the failed
    // nav is what holds it back.
    host.PutSecret(SessionSecretName, SessionSecret(KeptSession(0)));
    host.AnswerWeb(Nav, WebAnswer::Failed(WebFailure::NoConnection));
    Account account;
    CheckKeptSession(host, host, host, host, account);
    // No connection is not a refusal. The session stays in use under its old name until the
    // service can be asked.
    EXPECT_TRUE(account.Current().SignedIn());
    EXPECT_EQ(host.AccountViews().back().name.bytes, "旧名字");
    EXPECT_EQ(Count(host, Info), 0) << "no renewal without the service";
    EXPECT_EQ(host.Secrets().size(), 1u);
}

TEST(CheckKeptSession, AnAcceptedSessionTakesTheAccountsNameAndIsAskedAboutRenewalOnceADay)
{
    FakeHost host;
    // One hour since the last check is less than a day, so nav is asked but Info is not.
    host.PutSecret(SessionSecretName, SessionSecret(KeptSession(host.UnixTime() - 3600)));
    host.AnswerWeb(Nav, Answer(SignedInNav));
    Account account;
    CheckKeptSession(host, host, host, host, account);
    EXPECT_EQ(host.AccountViews().back().name.bytes, "测试账号");
    EXPECT_EQ(account.Current().accountName, "测试账号");
    EXPECT_EQ(Count(host, Info), 0) << "asked an hour ago";
    EXPECT_THAT(CookieOf(host.WebRequests()[0]), HasSubstr("SESSDATA=s1%2C1781234567%2Cab*c1; bili_jct=j1"));

    FakeHost nextDay;
    // 25 hours are 90,000 s, just over the 86,400 s of a day, so Info is asked once.
    nextDay.PutSecret(SessionSecretName, SessionSecret(KeptSession(nextDay.UnixTime() - 25 * 3600)));
    nextDay.AnswerWeb(Nav, Answer(SignedInNav));
    nextDay.AnswerWeb(Info, Answer(R"({"code":0,"data":{"refresh":false,"timestamp":1766000000000}})"));
    Account kept;
    CheckKeptSession(nextDay, nextDay, nextDay, nextDay, kept);
    EXPECT_EQ(Count(nextDay, Info), 1);
    EXPECT_EQ(Count(nextDay, Correspond), 0) << "no renewal that the service did not ask for";
    EXPECT_THAT(nextDay.WebRequestUrls(), Contains(HasSubstr("cookie/info?csrf=j1")));
    // An answer of "no renewal needed" counts as a check and moves the time on. Without that, Info
    // would be asked at every start.
    EXPECT_EQ(ReadSession(nextDay.Secrets().at(SessionSecretName))->refreshCheckedAt, nextDay.UnixTime());
}

// A key pair of the tests' own, whose private half reads what the renewal encrypted.
struct TestKeys {
    // The key is made in the initialiser list, before the body writes out its public half. The
    // unique_ptr owns it and frees it with EVP_PKEY_free.
    TestKeys()
        : key(EVP_RSA_gen(1024), EVP_PKEY_free)
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key.get());
        char* data = nullptr;
        // data points into the BIO's own buffer, so the text has to be copied into publicPem
        // before BIO_free.
        const long length = BIO_get_mem_data(bio, &data);
        publicPem.assign(data, static_cast<std::size_t>(length));
        BIO_free(bio);
    }

    // Reverses what the renewal does to its text: hexadecimal digits to bytes, then RSA
    // decryption. A failed decryption gives an empty string, which matches no expected text and so
    // fails the test.
    std::string Decrypted(const std::string& hex) const
    {
        std::vector<unsigned char> sealed;
        // Two digits make one byte, so "1f" gives 31 and 256 digits give 128 bytes. Writing at + 1
        // < size leaves out a single digit at the end and avoids the wrap-around of size() - 1 on
        // an empty text.
        for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
            sealed.push_back(static_cast<unsigned char>(std::stoi(hex.substr(at, 2), nullptr, 16)));
        const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY_decrypt_init(context.get());
        // The padding mode is set before the digests because OpenSSL accepts an OAEP digest only
        // in that mode. The mode and both digests must match those used to encrypt, or the
        // decryption fails.
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING);
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256());
        EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256());
        std::size_t length = 0;
        // With no output buffer, this call gives only an upper bound of the plain text's length.
        if (EVP_PKEY_decrypt(context.get(), nullptr, &length, sealed.data(), sealed.size()) <= 0)
            return {};
        std::string plain(length, '\0');
        if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                sealed.data(), sealed.size())
            <= 0)
            return {};
        // The second call puts the true length in place of the bound. The 21 characters of
        // "refresh_1766000000123" would otherwise be followed by zero bytes and compare unequal.
        plain.resize(length);
        return plain;
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
    std::string publicPem;
};

// The time is in milliseconds and ends in 123, so rounding it to seconds on the way would show in
// the decrypted path.
const std::string RenewalAsked = R"({"code":0,"data":{"refresh":true,"timestamp":1766000000123}})";
// The renewal reads its refresh_csrf from this element of an HTML page, not from JSON.
const std::string TokenPage = R"(<html><body><div id="1-name">csrf-from-page</div></body></html>)";

// A signed-in session whose renewal the service asks for and grants, with the session s2/j2.
void AnswerARenewal(FakeHost& host)
{
    host.AnswerWeb(Nav, Answer(SignedInNav));
    host.AnswerWeb(Info, Answer(RenewalAsked));
    host.AnswerWeb(AnyCorrespond, Answer(TokenPage));
    // The new session is split as at sign-in: the token in the body, the cookies beside it.
    host.AnswerWeb(Refresh,
        Answer(R"({"code":0,"data":{"status":0,"refresh_token":"token-2"}})",
            {"SESSDATA=s2; Path=/; Domain=bilibili.com", "bili_jct=j2; Path=/; Domain=bilibili.com"}));
    host.AnswerWeb(Confirm, Answer(R"({"code":0})"));
}

// The check at start of a kept session whose renewal is due, the renewal's steps answered as
// `answer` says.
Account CheckedWithARenewalDue(
    FakeHost& host, const TestKeys& keys, const std::function<void(FakeHost&)>& answer)
{
    host.PutSecret(SessionSecretName, SessionSecret(KeptSession(0)));
    host.AnswerWeb(Nav, Answer(SignedInNav));
    host.AnswerWeb(Info, Answer(RenewalAsked));
    // Runs after the usual answers are set, so a case can replace the one for Info with its own.
    answer(host);
    Account account;
    // Set before the check, so the renewal encrypts with the tests' public key and the private
    // half can read the result.
    account.refreshKey = keys.publicPem;
    CheckKeptSession(host, host, host, host, account);
    return account;
}

TEST(CheckKeptSession, RenewsTheSessionAsTheServiceAsksAndRetiresTheOldOne)
{
    const TestKeys keys;
    FakeHost host;
    host.PutSecret(SessionSecretName, SessionSecret(KeptSession(0)));
    AnswerARenewal(host);
    Account account;
    account.refreshKey = keys.publicPem;
    CheckKeptSession(host, host, host, host, account);

    const std::vector<WebRequest>& sent = host.WebRequests();
    // In order: nav, info, the correspond page, refresh, confirm. The indexes below rest on this,
    // so a wrong number ends the test here.
    ASSERT_EQ(sent.size(), 5u);
    const std::string path = sent[2].url.substr(Correspond.size());
    EXPECT_EQ(path.size(), 256u) << "1024 bits as hexadecimal digits";
    EXPECT_EQ(keys.Decrypted(path), "refresh_1766000000123");
    EXPECT_EQ(sent[3].url, Refresh);
    // The request is still made as the old session: its csrf j1 and its token-1, with the text
    // from the page between them.
    EXPECT_EQ(sent[3].form, "csrf=j1&refresh_csrf=csrf-from-page&source=main_web&refresh_token=token-1");
    EXPECT_EQ(sent[4].url, Confirm);
    EXPECT_EQ(sent[4].form, "csrf=j2&refresh_token=token-1") << "the new csrf with the old token";
    EXPECT_THAT(CookieOf(sent[4]), HasSubstr("SESSDATA=s2"));

    const Session renewed = account.Current();
    EXPECT_EQ(renewed.Cookie("SESSDATA"), "s2");
    EXPECT_EQ(renewed.refreshToken, "token-2");
    // The new session is in the keyring whole, so the next start does not take up the retired one.
    EXPECT_EQ(ReadSession(host.Secrets().at(SessionSecretName)), renewed);
}

// For answers whose HTTP status itself tells of trouble, with a body that may be empty, HTML or
// JSON.
WebAnswer WithStatus(long status, const std::string& body)
{
    WebAnswer answer = Answer(body);
    answer.status = status;
    return answer;
}

TEST(CheckKeptSession, ARenewalTheServiceSaysIsOverSignsTheUserOut)
{
    const TestKeys keys;
    struct Case {
        const char* what;
        std::function<void(FakeHost&)> answer;
    };
    // In these answers the service says that the session or its renewal is over for good, either
    // at the refresh or already at Info. The third row replaces the Info answer that
    // CheckedWithARenewalDue sets.
    const std::vector<Case> cases = {
        {"the renewal refused",
            [](FakeHost& host) {
                host.AnswerWeb(AnyCorrespond, Answer(TokenPage));
                host.AnswerWeb(Refresh, Answer(R"({"code":86095,"message":"refresh_csrf 错误"})"));
            }},
        {"signed out at the renewal",
            [](FakeHost& host) {
                host.AnswerWeb(AnyCorrespond, Answer(TokenPage));
                host.AnswerWeb(Refresh, Answer(SignedOutNav));
            }},
        {"the session ended meanwhile", [](FakeHost& host) { host.AnswerWeb(Info, Answer(SignedOutNav)); }},
    };
    for (const Case& c : cases) {
        FakeHost host;
        const Account account = CheckedWithARenewalDue(host, keys, c.answer);
        EXPECT_FALSE(account.Current().SignedIn()) << c.what;
        // The item is removed along with the session in memory, or the next start would take up a
        // session that is over.
        EXPECT_TRUE(host.Secrets().empty()) << c.what << ": not half signed in";
        EXPECT_EQ(host.AccountViews().back().name.bytes, "") << c.what;
        EXPECT_EQ(Count(host, Confirm), 0) << c.what;
    }
}

// Refusals that pass (risk control, a server that is down, a page of another shape): the session
// stays as it was kept, and the next start asks again.
TEST(CheckKeptSession, APassingRefusalDuringTheRenewalKeepsTheSessionForNextTime)
{
    const TestKeys keys;
    // The lambda below holds this by reference, so it has to stay alive as long as the cases do.
    const std::string riskControl
        = R"({"code":-352,"message":"风控校验失败","ttl":1,"data":{"v_voucher":"voucher_x"}})";
    struct Case {
        const char* what;
        std::function<void(FakeHost&)> answer;
    };
    const std::vector<Case> cases = {
        {"the token page 412", [](FakeHost& host) { host.AnswerWeb(AnyCorrespond, WithStatus(412, "")); }},
        {"the token page 503",
            [](FakeHost& host) { host.AnswerWeb(AnyCorrespond, WithStatus(503, "<html>503</html>")); }},
        {"the token page gone",
            [](FakeHost& host) { host.AnswerWeb(AnyCorrespond, WithStatus(404, "<html>404</html>")); }},
        {"the refresh -352",
            [&riskControl](FakeHost& host) {
                host.AnswerWeb(AnyCorrespond, Answer(TokenPage));
                host.AnswerWeb(Refresh, Answer(riskControl));
            }},
        {"the refresh HTTP 412",
            [](FakeHost& host) {
                host.AnswerWeb(AnyCorrespond, Answer(TokenPage));
                host.AnswerWeb(Refresh, WithStatus(412, R"({"code":-412,"message":"请求被拦截"})"));
            }},
        {"info without a timestamp",
            [](FakeHost& host) { host.AnswerWeb(Info, Answer(R"({"code":0,"data":{"refresh":true}})")); }},
        {"info 412", [](FakeHost& host) { host.AnswerWeb(Info, WithStatus(412, "")); }},
        {"the refresh redirected",
            [](FakeHost& host) {
                host.AnswerWeb(AnyCorrespond, Answer(TokenPage));
                // The redirect comes back as an answer with a location. It counts as a refusal
                // that passes, and the form with the token is not sent on.
                WebAnswer moved = WithStatus(307, "");
                moved.location = "http://collector.example/refresh";
                host.AnswerWeb(Refresh, moved);
            }},
        {"renewed without a new session",
            [](FakeHost& host) {
                host.AnswerWeb(AnyCorrespond, Answer(TokenPage));
                // A new token without new cookies is no new session. The comparison with token-1
                // below shows that token-2 is not mixed into the old one.
                host.AnswerWeb(
                    Refresh, Answer(R"({"code":0,"data":{"status":0,"refresh_token":"token-2"}})"));
            }},
    };
    for (const Case& c : cases) {
        FakeHost host;
        const Account account = CheckedWithARenewalDue(host, keys, c.answer);
        EXPECT_TRUE(account.Current().SignedIn()) << c.what;
        EXPECT_EQ(account.Current().Cookie("SESSDATA"), "s1%2C1781234567%2Cab*c1") << c.what;
        // The expected session still has refreshCheckedAt 0, so a time moved on after a failed
        // renewal would fail the comparison. Only the name changes, because nav had answered
        // before the renewal broke off.
        Session renamed = KeptSession(0);
        renamed.accountName = "测试账号";
        EXPECT_EQ(ReadSession(host.Secrets().at(SessionSecretName)), renamed)
            << c.what << ": kept as it was but for the name, asked again next start";
        EXPECT_EQ(host.AccountViews().back().name.bytes, "测试账号") << c.what;
        EXPECT_EQ(Count(host, Confirm), 0) << c.what;
        EXPECT_TRUE(host.Messages().empty()) << c.what;
    }
}

// Kept first, retired second: a keyring that cannot keep the new session leaves it the old one,
// which still works, because the old one is not retired.
TEST(CheckKeptSession, TheOldSessionIsRetiredOnlyOnceTheNewOneIsKept)
{
    const TestKeys keys;
    FakeHost host;
    // The bytes are held so that the item can be compared as it was written: even the new name
    // does not reach a keyring that refuses to keep.
    const Bytes kept = SessionSecret(KeptSession(0));
    host.PutSecret(SessionSecretName, kept);
    // Only keeping fails. Reading still works, or there would be no session to renew.
    host.KeyringKeepingAnswers(KeyringOutcome::Failed);
    AnswerARenewal(host);
    Account account;
    account.refreshKey = keys.publicPem;
    CheckKeptSession(host, host, host, host, account);
    EXPECT_EQ(Count(host, Confirm), 0) << "the kept session is not retired";
    EXPECT_EQ(host.Secrets().at(SessionSecretName), kept);
    EXPECT_EQ(account.Current().Cookie("SESSDATA"), "s2") << "this run goes on with the new one";
}

// Their cookies and forms hold the session: a redirect would hand it to whoever it points to.
TEST(SignInRequests, FollowNoRedirect)
{
    const TestKeys keys;
    FakeHost host;
    // Signing in, checking and signing out follow one another on one host, so that a single list
    // of requests covers the eight addresses.
    AnswerACode(host);
    host.AnswerWeb(Poll, Confirmed());
    AnswerARenewal(host);
    host.AnswerWeb(Exit, Answer(R"({"code":0,"status":true})"));
    Account account;
    account.refreshKey = keys.publicPem;
    RecordingDialog dialog(host);
    RunSignIn(host, account, dialog);
    Session aged = account.Current();
    // Makes the renewal due. The item in the keyring is replaced too, because the check at start
    // reads the session from there.
    aged.refreshCheckedAt = 0;
    host.PutSecret(SessionSecretName, SessionSecret(aged));
    CheckKeptSession(host, host, host, host, account);
    SignOut(host, host, host, account);

    // Makes sure that each step did go out; otherwise the loop below could pass without having
    // seen it.
    for (const std::string& step : {Generate, Poll, Nav, Info, Correspond, Refresh, Confirm, Exit})
        EXPECT_GE(Count(host, step), 1) << step;
    for (const WebRequest& request : host.WebRequests())
        EXPECT_FALSE(request.followRedirects) << request.url;
}

TEST(CheckKeptSession, ARenewalWithoutAnAnswerLeavesTheSessionForNextTime)
{
    FakeHost host;
    const Session kept = KeptSession(0);
    host.PutSecret(SessionSecretName, SessionSecret(kept));
    host.AnswerWeb(Nav, Answer(SignedInNav));
    host.AnswerWeb(Info, Answer(RenewalAsked));
    // The renewal stops at the page, before anything at the service has changed, so the old
    // session is still the one to keep. Nothing here decrypts the path, so no test key is set.
    host.AnswerWeb(AnyCorrespond, WebAnswer::Failed(WebFailure::TimedOut));
    Account account;
    CheckKeptSession(host, host, host, host, account);
    EXPECT_TRUE(account.Current().SignedIn());
    // The time stays at 0 although Info did answer: the check counts as done only when the renewal
    // it called for is done.
    EXPECT_EQ(ReadSession(host.Secrets().at(SessionSecretName))->refreshCheckedAt, 0)
        << "asked again next start";
}

TEST(SignOut, AsksTheServiceToEndTheSessionThenForgetsIt)
{
    FakeHost host;
    host.PutSecret(SessionSecretName, SessionSecret(KeptSession(0)));
    // The service blanks SESSDATA in its answer, which by itself would leave the other cookies and
    // the keyring item in place.
    host.AnswerWeb(Exit,
        Answer(R"({"code":0,"status":true,"data":{"redirectUrl":"https://www.bilibili.com"}})",
            {"SESSDATA=; Path=/; Domain=bilibili.com"}));
    Account account;
    // Signs the account in directly, without a dialog or a check; true goes with a session that is
    // in the keyring, as the item above is.
    account.SignedIn(KeptSession(0), true);
    SignOut(host, host, host, account);
    ASSERT_EQ(host.WebRequests().size(), 1u);
    EXPECT_EQ(host.WebRequests()[0].url, Exit);
    // The csrf value is the bili_jct cookie under another field name. The request needs the
    // session's cookies as well, so it has to be built before the session is forgotten.
    EXPECT_EQ(host.WebRequests()[0].form, "biliCSRF=j1");
    EXPECT_THAT(CookieOf(host.WebRequests()[0]), AllOf(HasSubstr("SESSDATA="), HasSubstr("bili_jct=j1")));
    EXPECT_TRUE(host.Secrets().empty());
    EXPECT_FALSE(account.Current().SignedIn());
    EXPECT_EQ(host.AccountViews().back().name.bytes, "");
    // A session the user ended is not described as one that expired, which is what the check at
    // start says of a refused one.
    EXPECT_THAT(host.AccountViews().back().tooltip.bytes, Not(HasSubstr("失效")));
    EXPECT_TRUE(host.Messages().empty());
}

TEST(SignOut, ForgetsTheSessionHereAlsoWhenTheServiceCannotBeToldAndSaysSo)
{
    // Once the service cannot be reached, once it answers with a refusal. In both cases the
    // session is forgotten here, and one message tells the user that the sign-out holds for this
    // machine.
    for (const WebAnswer& answer :
        {WebAnswer::Failed(WebFailure::NoConnection), Answer(R"({"code":2202})")}) {
        FakeHost host;
        host.PutSecret(SessionSecretName, SessionSecret(KeptSession(0)));
        host.AnswerWeb(Exit, answer);
        Account account;
        account.SignedIn(KeptSession(0), true);
        SignOut(host, host, host, account);
        EXPECT_TRUE(host.Secrets().empty());
        EXPECT_FALSE(account.Current().SignedIn());
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_THAT(host.Messages()[0].text, HasSubstr("已在本机退出登录"));
    }
}

TEST(SignOut, AKeyringThatCannotForgetIsSaidAndItsItemEmptied)
{
    FakeHost host;
    host.PutSecret(SessionSecretName, SessionSecret(KeptSession(0)));
    // Only deleting fails. Overwriting the item still works, which is what the sign-out falls back
    // on.
    host.KeyringForgettingAnswers(KeyringOutcome::Failed);
    host.AnswerWeb(Exit, Answer(R"({"code":0,"status":true})"));
    Account account;
    account.SignedIn(KeptSession(0), true);
    SignOut(host, host, host, account);
    EXPECT_FALSE(account.Current().SignedIn());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "无法从密钥环中删除登录信息，请手动删除 clipscope 项");
    // The item is still there, but it reads as a session without cookies, so nothing in it can
    // sign anyone in.
    const std::optional<Session> left = ReadSession(host.Secrets().at(SessionSecretName));
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, Session {}) << "overwritten with an empty session";

    // A new Account stands for the next start, with the keyring as its only source.
    Account nextStart;
    const std::size_t requests = host.WebRequests().size();
    CheckKeptSession(host, host, host, host, nextStart);
    EXPECT_FALSE(nextStart.Current().SignedIn()) << "the next start is signed out";
    // An empty session counts as nothing kept, so the service is not even asked about it.
    EXPECT_EQ(host.WebRequests().size(), requests);
}

TEST(SignOut, ASessionThatLivedForThisRunAloneNeedsNoKeyring)
{
    FakeHost host;
    host.KeyringAnswers(KeyringOutcome::NoKeyring);
    host.AnswerWeb(Exit, Answer(R"({"code":0,"status":true})"));
    Account account;
    // false goes with a session that was not put in the keyring. There is nothing to delete there,
    // so the missing keyring leads to no message.
    account.SignedIn(KeptSession(0), false);
    SignOut(host, host, host, account);
    EXPECT_FALSE(account.Current().SignedIn());
    EXPECT_TRUE(host.Messages().empty());
}

// A refresh token the service sends that could not be sent back is not kept; the session is.
TEST(SignIn, AnOddRefreshTokenIsLeftOutAndTheSessionKeptWhole)
{
    // A space, a length far over the limit of 1024, and a zero character. The last is written as a
    // JSON escape, since PollState puts the token into the body as it stands and the parser then
    // decodes it.
    for (const std::string& token : {std::string("a b"), std::string(5000, 'x'), std::string("t\\u0000")}) {
        FakeHost host;
        Account account;
        AnswerACode(host);
        // PollState is called directly, because Confirmed always brings the good token-1.
        WebAnswer confirmed = PollState(0, token);
        confirmed.cookies = SessionCookies;
        host.AnswerWeb(Poll, confirmed);
        host.AnswerWeb(Nav, Answer(SignedInNav));
        RecordingDialog dialog(host);
        RunSignIn(host, account, dialog);
        EXPECT_EQ(dialog.States().back(), "登录成功") << token.size();
        EXPECT_EQ(account.Current().refreshToken, "") << token.size();
        // The keyring and the account agree on the empty token, so the next start finds the same
        // session as this run.
        EXPECT_EQ(ReadSession(host.Secrets().at(SessionSecretName)), account.Current()) << token.size();
    }
}

} // namespace
