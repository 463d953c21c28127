// A kept keyring item, Set-Cookie fields, the address they came from and the service's answers to
// signing in, the check at start and the renewal, all of them anything. Whatever came, a session
// read back is the one written, no cookie can break a header, a session holds a bounded number of
// cookies, cookies come only from the main site's https hosts, and the user is signed in exactly
// when the keyring holds the session.
#include "FuzzInput.h"
#include "mainsite/Addresses.h"
#include "mainsite/Identity.h"
#include "mainsite/SignIn.h"
#include "support/FakeHost.h"

#include <algorithm>

namespace {

WebAnswer AnswerOf(FuzzInput& input)
{
    WebAnswer answer;
    answer.status = 200 + input.SmallNumber();
    const Text body = input.Next();
    answer.body = Bytes(body.begin(), body.end());
    const int cookies = std::abs(input.SmallNumber()) % 4;
    for (int cookie = 0; cookie < cookies; ++cookie)
        answer.cookies.push_back(input.Next());
    return answer;
}

// Closes after a few waits, passing the host's time as it waits.
class Dialog : public SignInDialog {
public:
    Dialog(FakeHost& host, int waits)
        : host_(host)
        , waits_(waits)
    {
    }
    void Show(const SignInView&) override { }
    bool Wait(std::chrono::milliseconds duration) override
    {
        host_.PassTime(duration);
        return --waits_ > 0;
    }

private:
    FakeHost& host_;
    int waits_;
};

void RequireFitForAHeader(const Session& session)
{
    for (const std::string& field : HeaderFieldsFor("https://api.bilibili.com/x", Identity {}, session))
        Require(std::none_of(
            field.begin(), field.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }));
}

void RequireKeptExactlyWhenSignedIn(FakeHost& host, const Account& account)
{
    const auto kept = host.Secrets().find(SessionSecretName);
    Require(account.Current().SignedIn() == (kept != host.Secrets().end()));
    if (kept != host.Secrets().end())
        Require(ReadSession(kept->second) == account.Current());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Text secret = input.Next();
    const std::optional<Session> read = ReadSession(Bytes(secret.begin(), secret.end()));
    if (read) {
        Require(ReadSession(SessionSecret(*read)) == *read);
        RequireFitForAHeader(*read);
    }
    Session taken;
    const std::vector<std::string> fields {input.Next(), input.Next(), input.Next()};
    TakeCookies(taken, RefreshRequest, fields);
    Require(taken.cookies.size() <= MaxSessionCookies);
    RequireFitForAHeader(taken);

    FakeHost host;
    if (read)
        host.PutSecret(SessionSecretName, Bytes(secret.begin(), secret.end()));
    for (const std::string& address : {SessionCheckRequest, RefreshInfoRequest, RefreshTokenPage("*"),
             RefreshRequest, RefreshConfirmRequest, PassportSite + "/x/passport-login/web/qrcode/generate",
             PassportSite + "/x/passport-login/web/qrcode/poll"})
        host.AnswerWeb(address, AnswerOf(input));
    host.AnswerWebThen(PassportSite + "/x/passport-login/web/qrcode/poll", AnswerOf(input));
    Account account;
    CheckKeptSession(host, host, host, host, account);
    RequireFitForAHeader(account.Current());
    if (account.Current().SignedIn())
        RequireKeptExactlyWhenSignedIn(host, account);

    Account signingIn;
    FakeHost fresh;
    for (const std::string& address :
        {SessionCheckRequest, PassportSite + "/x/passport-login/web/qrcode/generate",
            PassportSite + "/x/passport-login/web/qrcode/poll"})
        fresh.AnswerWeb(address, AnswerOf(input));
    Dialog dialog(fresh, 1 + std::abs(input.SmallNumber()) % 5);
    SignInWithQrCode(fresh, fresh, fresh, fresh, signingIn).run(dialog);
    RequireKeptExactlyWhenSignedIn(fresh, signingIn);
    RequireFitForAHeader(signingIn.Current());

    // Cookies come only from answers of the main site's https hosts.
    const std::string asked = input.Next();
    Session answeredElsewhere;
    TakeCookies(answeredElsewhere, asked, fields);
    Require(answeredElsewhere.cookies.empty()
        || (asked.starts_with("https://") && IsMainSiteHost(HostOf(asked))));
    return 0;
}
