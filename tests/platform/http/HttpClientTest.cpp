/*
 * Exercises the HTTP client and the network layer built on it against a fake TLS service run by
 * each test, without the outside network. A test describes its routes as small JSON objects, makes
 * a client that accepts the service's test authority, sends requests, and then checks both the
 * answer it got and the requests the service recorded. The record shows what an answer alone
 * cannot: retries, reused connections, and requests that must not be sent. Tests of aborts and
 * cancels use a second thread and a long time limit, so that only the abort can explain a quick
 * end. Trace sinks and proxy variables are shared by the whole process, so the tests that set them
 * also put them back.
 */
#include "platform/http/HttpClient.h"
#include "platform/http/HttpNetwork.h"

#include "core/Trace.h"
#include "shortvideo/VideoDetail.h"
#include "support/DelayProxy.h"
#include "support/FakeService.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Only the authority file is overridden, so certificates it issued are accepted while names and
// addresses resolve as usual. Called without options, the client keeps its default limits.
HttpClient TrustingTheService(HttpClient::Options options = {})
{
    return HttpClient(options, NetworkOverrides {FakeService::CaFile(), {}});
}

// Nesting works because a QJsonObject converts to a QJsonValue: a field's value may itself come
// from this function, as the form routes below do. A key given twice keeps its last value.
QJsonObject Answer(std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject answer;
    for (const auto& [key, value] : fields)
        answer[key] = value;
    return answer;
}

// The temporary file is removed when this object is destroyed, so the object must outlive the
// service whose route names its path.
class BinaryFile {
public:
    explicit BinaryFile(const Bytes& bytes)
    {
        // A QTemporaryFile has its final name only once it is opened, so this must come before
        // Path() is asked.
        file_.open();
        file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        // The file stays open here while the service reads it by its path; without the flush,
        // bytes could still sit in the write buffer and the served file would be short.
        file_.flush();
    }
    QString Path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

// A client that waits long for answers, and a thread that aborts its transfers a moment after it
// starts.
HttpClient PatientClient()
{
    HttpClient::Options patient;
    // Far above the 60 s that the abort tests allow, so a transfer that ends within their bound
    // cannot have ended by this limit.
    patient.requestTimeout = 120s;
    return TrustingTheService(patient);
}

// The thread holds a reference to the client, so the client must be declared before the returned
// thread. The thread is then destroyed first, and its destructor joins.
std::jthread AbortingSoon(const HttpClient& client)
{
    return std::jthread([&client] {
        // Gives the request time to get under way, so that the abort meets a running transfer and
        // not one that has yet to start.
        std::this_thread::sleep_for(300ms);
        client.AbortTransfers();
    });
}

// Gives 3 × 256 = 768 bytes, with zero bytes, line ends and bytes above 127 among them. A body
// treated as text or as a zero-terminated string would come out different.
Bytes EveryByteValue()
{
    Bytes bytes;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<unsigned char>(value));
    return bytes;
}

TEST(HttpClient, GivesTheBodyByteForByte)
{
    const Bytes bytes = EveryByteValue();
    BinaryFile file(bytes);
    // The route is written with its escapes, so the address must reach the service still encoded:
    // decoding %E4%B8%AD on the way, or encoding its percent signs again, would change the target.
    FakeService service({{"/bytes?a=1&b=%E4%B8%AD", Answer({{"file", file.Path()}})},
        {"/moved", Answer({{"status", 302}, {"location", "/bytes?a=1&b=%E4%B8%AD"}})}});
    const HttpClient client = TrustingTheService();
    const HttpClient::Answer answer = client.Get(service.Url("/bytes?a=1&b=%E4%B8%AD"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, bytes);
    EXPECT_EQ(client.Get(service.Url("/moved")).body, bytes) << "a redirect within https is followed";

    const auto requests = service.Requests();
    // Stops the test here when nothing was recorded, since front() on an empty list is undefined.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().headers["user-agent"].toString().toStdString(), HttpClient::UserAgent());
}

TEST(HttpClient, ReachesAServiceHostAtTheAddressItIsToldOf)
{
    FakeService service({{"/detail?id=1", Answer({{"text", "{\"message\":\"success\"}"}})}});
    // The address asked below names the host without a port, so it is the overrides from Reaching
    // that lead the request to the fake service.
    const HttpClient client({}, service.Reaching({DetailApiHost}));
    const Bytes body = client.Get("https://" + DetailApiHost + "/detail?id=1").body;
    EXPECT_EQ(std::string(body.begin(), body.end()), "{\"message\":\"success\"}");
}

// The service explains an error in the body of the answer that carries the error status.
TEST(HttpClient, GivesTheBodyOfAnErrorStatusAsItCame)
{
    FakeService service({
        {"/gone", Answer({{"status", 404}, {"text", "{\"message\":\"video not found\"}"}})},
        {"/error", Answer({{"status", 500}, {"text", "<html>error</html>"}})},
    });
    const HttpClient client = TrustingTheService();
    struct Case {
        const char* target;
        long status;
        std::string body;
    };
    // The last case has no route: the 404 and its text come from the service's own reply to an
    // unknown target, and they must come through just like a configured error.
    for (const Case& c : {Case {"/gone", 404, "{\"message\":\"video not found\"}"},
             Case {"/error", 500, "<html>error</html>"}, Case {"/missing", 404, "not found"}}) {
        const HttpClient::Answer answer = client.Get(service.Url(c.target));
        EXPECT_EQ(answer.status, c.status) << c.target;
        EXPECT_EQ(std::string(answer.body.begin(), answer.body.end()), c.body) << c.target;
    }
}

// A pasted address often brings a space along, and an id may hold any character: the request
// still goes out, with what a URL cannot hold percent-encoded.
TEST(HttpClient, SendsTheBytesAUrlCannotHoldPercentEncoded)
{
    // The routes hold the expected encoded form of each id below: "1 " must arrive as 1%20, and
    // tab, 0x01 and 0x7F as %09, %01 and %7F.
    FakeService service({{"/x?id=1%20", Answer({{"text", "trailing space"}})},
        {"/x?id=a%20b%09%01%7F%E4%B8%AD", Answer({{"text", "space, controls and UTF-8"}})},
        {"/x?id=%25&a=%22~", Answer({{"text", "left as they are"}})}});
    const HttpClient client = TrustingTheService();
    // The third id is already encoded, and its percent signs must not be encoded again: %25 turned
    // into %2525 would miss its route. The tilde and the ampersand also stay as they are.
    for (const auto& [id, body] :
        std::vector<std::pair<std::string, std::string>> {{"1 ", "trailing space"},
            {"a b\t\x01\x7F\xE4\xB8\xAD", "space, controls and UTF-8"}, {"%25&a=%22~", "left as they are"}}) {
        const Bytes answer = client.Get(service.Url("/x?id=" + id)).body;
        EXPECT_EQ(std::string(answer.begin(), answer.end()), body) << id;
    }
}

TEST(HttpClient, GivesNoAnswerWhenNoBodyCanBeHad)
{
    // 3 MiB, against the limit of 1 MiB set below.
    BinaryFile large(Bytes(3 << 20, 'x'));
    FakeService service({
        {"/to-file", Answer({{"status", 302}, {"location", "file:///etc/passwd"}})},
        {"/to-ftp", Answer({{"status", 302}, {"location", "ftp://127.0.0.1/x"}})},
        {"/cut", Answer({{"cut", true}})},
        {"/large", Answer({{"file", large.Path()}})},
    });
    HttpClient::Options small;
    small.maxBodyBytes = 1 << 20;
    const HttpClient client = TrustingTheService(small);
    // Whatever the cause, the result has one shape: status 0 and an empty body. For the redirects
    // this means that the 302 itself is not reported either, and for the large file that no first
    // part of the body is handed out.
    for (const std::string& address : {service.Url("/to-file"), service.Url("/to-ftp"), service.Url("/cut"),
             service.Url("/large"), std::string("file:///etc/passwd"), std::string("not an address")}) {
        const HttpClient::Answer answer = client.Get(address);
        EXPECT_EQ(answer.status, 0) << address;
        EXPECT_TRUE(answer.body.empty()) << address;
    }
}

TEST(HttpClient, RefusesCertificatesItDoesNotTrust)
{
    FakeService trusted({{"/x", Answer({{"text", "x"}})}});
    // A client made without overrides has only the system's authorities to go by, so even the
    // certificate that the other tests accept must fail here.
    EXPECT_TRUE(HttpClient().Get(trusted.Url("/x")).body.empty())
        << "the test authority is not in the system store";

    FakeService selfSigned({{"/x", Answer({{"text", "x"}})}}, FakeService::Certificate::SelfSigned);
    // This client does know the test authority, but a self-signed certificate was not issued by
    // it, so knowing the authority must not help.
    EXPECT_TRUE(TrustingTheService().Get(selfSigned.Url("/x")).body.empty());
}

// Requests reuse the connection of the one before; a kept connection that the server dropped
// while idle is replaced, and the request sent once more, without a failed request.
TEST(HttpClient, KeepsItsConnectionAndReplacesOneThatDied)
{
    // The mark on /then-drop concerns the request after it: the service answers this one as usual,
    // then reads and records the next one and drops the connection without answering.
    FakeService service(
        {{"/a", Answer({{"text", "a"}})}, {"/then-drop", Answer({{"text", "d"}, {"drop-next", true}})}});
    const HttpClient client = TrustingTheService();
    for (const char* target : {"/a", "/a", "/then-drop", "/a", "/a"}) {
        const HttpClient::Answer answer = client.Get(service.Url(target));
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_FALSE(answer.body.empty()) << target;
    }
    // Five calls leave six records. Records 0 to 2 are the first three calls, 3 is the fourth call
    // on the dying connection, 4 is the same call sent again on a new one, and 5 is the last call,
    // which reuses that new connection.
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 6u) << "the request on the dropped connection, then once more";
    EXPECT_EQ(requests[1].clientPort, requests[0].clientPort) << "kept alive";
    EXPECT_EQ(requests[2].clientPort, requests[0].clientPort);
    EXPECT_EQ(requests[3].clientPort, requests[0].clientPort) << "sent on the connection that died";
    EXPECT_NE(requests[4].clientPort, requests[0].clientPort) << "sent once more on a new one";
    EXPECT_EQ(requests[5].clientPort, requests[4].clientPort);
}

// An announced request opens its connection at once but is sent only when asked for, after the
// requests asked for before it; one that is never asked for is never sent.
TEST(HttpClient, SendsAnAnnouncedRequestOnlyWhenAskedFor)
{
    FakeService service({{"/first", Answer({{"text", "1"}, {"delay", 0.3}})},
        {"/later", Answer({{"text", "2"}})}, {"/never", Answer({{"text", "3"}})}});
    const HttpClient client = TrustingTheService();
    client.Announce(service.Url("/later"));
    EXPECT_EQ(client.Get(service.Url("/first")).status, 200);
    const Bytes later = client.Get(service.Url("/later")).body;
    EXPECT_EQ(std::string(later.begin(), later.end()), "2");

    // Two announcements are now pending and only the second is asked for. The one left over must
    // neither block the other nor be sent along with it.
    client.Announce(service.Url("/never"));
    client.Announce(service.Url("/later"));
    EXPECT_EQ(client.Get(service.Url("/later")).status, 200);

    std::vector<std::string> targets;
    for (const FakeService::Request& request : service.Requests())
        targets.push_back(request.target);
    // Each /later stands for one Get, so an announcement adds no request of its own. /never is
    // missing although it was announced.
    EXPECT_EQ(targets, (std::vector<std::string> {"/first", "/later", "/later"}));
}

// A program that closes ends the transfer under way itself, not the time limit.
TEST(HttpClient, AnAbortEndsTheTransferUnderWayAndRefusesLaterOnes)
{
    FakeService service({{"/hang", Answer({{"hang", true}})}, {"/x", Answer({{"text", "x"}})}});
    const HttpClient client = PatientClient();
    std::jthread closing = AbortingSoon(client);
    // Taken after the thread has started, which matters little: the bound of 60 s lies far from
    // both the 300 ms delay and the 120 s limit.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Get(service.Url("/hang")).status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s) << "ended by the abort";
    // Once joined, the abort has certainly returned, so the next request tests the state it leaves
    // behind and does not race with it.
    closing.join();
    // The refusal lasts: /x would answer at once, yet the aborted client gives nothing for it.
    EXPECT_TRUE(client.Get(service.Url("/x")).body.empty());
}

// The network the features ask: an error status's body is the service's explanation for an API,
// and no picture for a cover.
TEST(HttpNetwork, GivesTheBodyOfAnErrorStatusOrNoneAsAsked)
{
    FakeService service({{"/gone", Answer({{"status", 404}, {"text", "{\"code\":-404}"}})},
        {"/cover", Answer({{"text", "picture"}})}});
    // Declared before the network that is given it, so it is destroyed after the network.
    Cancellation cancellation;
    HttpNetwork network(TrustingTheService(), cancellation);
    const auto text = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
    EXPECT_EQ(text(network.HttpGet(service.Url("/gone"), ErrorStatus::KeepsTheBody)), "{\"code\":-404}");
    // The route is the same as in the line before; only the argument differs, so the empty text
    // comes from that choice and not from the service.
    EXPECT_EQ(text(network.HttpGet(service.Url("/gone"), ErrorStatus::GivesNoBody)), "");
    EXPECT_EQ(text(network.HttpGet(service.Url("/cover"), ErrorStatus::GivesNoBody)), "picture");
}

// The window goes: the transfer under way ends at once, and nothing more is sent.
TEST(HttpNetwork, TheCancelEndsTheTransferUnderWayAndRefusesLaterOnes)
{
    FakeService service({{"/hang", Answer({{"hang", true}})}, {"/x", Answer({{"text", "x"}})}});
    Cancellation cancellation;
    HttpNetwork network(PatientClient(), cancellation);
    // The thread refers to the cancellation and is declared after it, so it is joined before the
    // cancellation goes away, even if the test ends early.
    std::jthread closing([&cancellation] {
        std::this_thread::sleep_for(300ms);
        cancellation.Cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(network.HttpGet(service.Url("/hang"), ErrorStatus::KeepsTheBody).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s) << "ended by the cancel";
    closing.join();

    EXPECT_TRUE(network.HttpGet(service.Url("/x"), ErrorStatus::KeepsTheBody).empty());
    // The overload that takes a whole request must be refused just as the one that takes an
    // address is.
    WebRequest later;
    later.url = service.Url("/x");
    EXPECT_EQ(network.HttpGet(later).status, 0);
    std::vector<std::string> targets;
    for (const auto& request : service.Requests())
        targets.push_back(request.target);
    // An empty answer alone could also mean a failed request. The record proves that neither
    // attempt for /x reached the service.
    EXPECT_EQ(targets, std::vector<std::string> {"/hang"});
}

TEST(HttpClient, GivesUpOnAServerThatDoesNotAnswer)
{
    FakeService silent({{"/hang", Answer({{"hang", true}})}});
    HttpClient::Options quick;
    quick.requestTimeout = 1s;
    EXPECT_TRUE(TrustingTheService(quick).Get(silent.Url("/hang")).body.empty());

    // Listening for a moment makes the system pick a free port; once closed, nothing listens there
    // and a connection to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Must be read before close(), because a server that is not listening reports port 0.
    const auto port = closed.serverPort();
    closed.close();
    EXPECT_TRUE(TrustingTheService().Get("https://127.0.0.1:" + std::to_string(port) + "/").body.empty())
        << "a refused connection";
}

// Leaves the form unset, so the request goes out as a GET unless the test adds a form afterwards.
WebRequest Asking(const std::string& url, std::vector<std::string> headers = {}, bool followRedirects = true)
{
    // The values are matched to the members of WebRequest by position, so this line depends on the
    // order in which they are declared.
    return {url, std::move(headers), followRedirects};
}

std::string BodyOf(const WebAnswer& answer)
{
    return std::string(answer.body.begin(), answer.body.end());
}

TEST(HttpClientWithHeaderFields, SendsTheFieldsAndAUserAgentInPlaceOfTheProgramsOwn)
{
    FakeService service({{"/api?x=1", Answer({{"text", "{}"}})}});
    const HttpClient client = TrustingTheService();
    const WebAnswer answer = client.Get(Asking(service.Url("/api?x=1"),
        {"User-Agent: Browser/1.0", "Referer: https://www.bilibili.com/", "Cookie: buvid3=a; b_nut=1"}));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(BodyOf(answer), "{}");
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The service keeps header names in lower case, so the lookups use that spelling whatever the
    // request wrote. The value is the given one alone, without the program's own agent.
    EXPECT_EQ(requests[0].headers["user-agent"].toString(), "Browser/1.0");
    EXPECT_EQ(requests[0].headers["referer"].toString(), "https://www.bilibili.com/");
    EXPECT_EQ(requests[0].headers["cookie"].toString(), "buvid3=a; b_nut=1");
}

TEST(HttpClientWithHeaderFields, PostsTheFormAndGivesEverySetCookieOfTheAnswer)
{
    const QJsonArray cookies {
        "SESSDATA=; Path=/; Domain=bilibili.com", "bili_jct=; Path=/; Domain=bilibili.com"};
    // The route answers with the cookies only when the posted form matches; any other request gets
    // the answer under "otherwise", which sets none.
    FakeService service({{"/login/exit/v2",
        Answer({{"form", Answer({{"biliCSRF", "j1"}})}, {"text", "{\"code\":0}"}, {"set-cookies", cookies},
            {"otherwise", Answer({{"text", "{\"code\":2202}"}})}})}});
    const HttpClient client = TrustingTheService();
    WebRequest post = Asking(service.Url("/login/exit/v2"), {"Cookie: SESSDATA=s1; bili_jct=j1"});
    // Setting a form is what turns the request into a POST.
    post.form = "biliCSRF=j1";
    const WebAnswer answer = client.Get(post);
    EXPECT_EQ(BodyOf(answer), "{\"code\":0}");
    // Two Set-Cookie fields must stay two entries in the order they came, with their attributes,
    // and not be joined into one string.
    EXPECT_THAT(answer.cookies,
        testing::ElementsAre(
            "SESSDATA=; Path=/; Domain=bilibili.com", "bili_jct=; Path=/; Domain=bilibili.com"));
    // The same request object is sent again with only the form changed, so the other code shows
    // that the service really compared the form.
    post.form = "biliCSRF=wrong";
    EXPECT_EQ(BodyOf(client.Get(post)), "{\"code\":2202}");
    EXPECT_TRUE(client.Get(Asking(service.Url("/login/exit/v2"))).cookies.empty()) << "a GET sends no form";

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The form is absent for a request that sent none, so this must hold before the next line
    // dereferences it.
    ASSERT_TRUE(requests[0].form);
    EXPECT_EQ((*requests[0].form)["biliCSRF"].toString(), "j1");
    EXPECT_EQ(requests[0].headers["content-type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_FALSE(requests[2].form);
}

TEST(HttpClientWithHeaderFields, ARequestAloneRunsBesideRequestsSideBySide)
{
    FakeService service({{"/hang", Answer({{"hang", true}})}, {"/quick", Answer({{"text", "quick"}})}});
    const HttpClient client = PatientClient();
    // Written by the thread and read by the test while both run, hence atomic.
    std::atomic<bool> sideBySideEnded = false;
    std::jthread sideBySide([&] {
        client.GetSideBySide({Asking(service.Url("/hang"))}, [](std::size_t, WebAnswer) {});
        sideBySideEnded = true;
    });
    // Waits until the service has recorded /hang. Only then is it certain that the other call is
    // under way when /quick is asked for.
    while (service.Requests().empty())
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(BodyOf(client.Get(Asking(service.Url("/quick")))), "quick");
    EXPECT_FALSE(sideBySideEnded) << "answered while the other request still waited";
    // Lets the hanging call return. Without it, the thread's destructor would wait in its join
    // until the 120 s limit ran out.
    client.AbortTransfers();
}

// At namespace scope so that the sinks can add to it without capturing anything. Both trace tests
// use it, and what one leaves behind is still there for the next.
std::vector<std::string> traces;

TEST(HttpClientWithHeaderFields, ItsTracesNameTheCookiesAndHideTheirValues)
{
    // The first function decides whether an area is traced at all, and the second receives the
    // messages. Here every area is on, so a secret in any of them would be found.
    SetTraceSink({[](TraceArea) { return true; },
        [](TraceArea, std::string_view message) { traces.emplace_back(message); }});
    FakeService service({{"/poll",
        Answer({{"text", "{}"},
            {"set-cookies",
                QJsonArray {"SESSDATA=secret-1%2C2*x; Path=/; HttpOnly", "bili_jct=secret-2; Path=/"}}})}});
    const HttpClient client = TrustingTheService();
    client.Get(
        Asking(service.Url("/poll"), {"Cookie: buvid3=device-1; SESSDATA=secret-3", "Referer: https://r/"}));
    // Tracing goes off again before the checks, so that later tests in this process do not keep
    // filling the list.
    SetTraceSink({[](TraceArea) { return false; }, [](TraceArea, std::string_view) {}});
    std::string all;
    for (const std::string& trace : traces)
        all += trace + "\n";
    // Each value is replaced on its own and the names stay readable, in the request's single
    // Cookie field as well as in the separate Set-Cookie fields of the answer.
    EXPECT_THAT(all, testing::HasSubstr("Cookie: buvid3=…; SESSDATA=…"));
    EXPECT_THAT(all, testing::HasSubstr("Set-Cookie: SESSDATA=…"));
    EXPECT_THAT(all, testing::HasSubstr("Set-Cookie: bili_jct=…"));
    EXPECT_THAT(all, testing::HasSubstr("Referer: https://r/"));
    // The device cookie counts as a secret too. The search covers all traces joined together, so a
    // value leaking in an unrelated message also fails the test.
    for (const char* secret : {"secret-1", "secret-2", "secret-3", "device-1"})
        EXPECT_THAT(all, testing::Not(testing::HasSubstr(secret)));
}

// The renewal check sends the csrf in its query, the poll the code's key: a trace shows the names
// of such fields and hides their values, also when nothing answers.
TEST(HttpClientWithHeaderFields, ItsTracesHideTheValuesOfSecretQueryFields)
{
    // Drops what an earlier test in the same process has left, so that the checks below see only
    // this test's messages.
    traces.clear();
    SetTraceSink({[](TraceArea) { return true; },
        [](TraceArea, std::string_view message) { traces.emplace_back(message); }});
    // The star stands for any query, so one route serves all three requests below.
    FakeService service({{"/info?*", Answer({{"status", 412}, {"text", "{}"}})}});
    const HttpClient client = TrustingTheService();
    client.Get(Asking(service.Url("/info?csrf=secret-1&source=main_web&qrcode_key=secret-2")));
    // The last secret is followed by a fragment, so hiding must stop at the # as well as at an &:
    // access_key=secret-4#top becomes access_key=…#top.
    client.Get(Asking(service.Url("/info?refresh_token=secret-3&access_key=secret-4#top")));
    client.Get(Asking(service.Url("/info?bvid=BV1&csrf=secret-5&SESSDATA=secret-6&bili_jct=secret-7")));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string closedPort = std::to_string(closed.serverPort());
    closed.close();
    // Nothing listens on this port, so the address gets into the trace by way of the failure
    // message and not with an answer.
    client.Get(Asking("https://127.0.0.1:" + closedPort + "/x?csrf=secret-8"));
    SetTraceSink({[](TraceArea) { return false; }, [](TraceArea, std::string_view) {}});
    std::string all;
    for (const std::string& trace : traces)
        all += trace + "\n";
    EXPECT_THAT(all, testing::HasSubstr("/info?csrf=…&source=main_web&qrcode_key=…"));
    EXPECT_THAT(all, testing::HasSubstr("/info?refresh_token=…&access_key=…#top"));
    EXPECT_THAT(all, testing::HasSubstr("/info?bvid=BV1&csrf=…&SESSDATA=…&bili_jct=…"));
    EXPECT_THAT(all, testing::HasSubstr("answered with status 412")) << "the answers were traced";
    EXPECT_THAT(all, testing::HasSubstr("/x?csrf=… gave no body")) << "and so was the failure";
    for (const char* secret :
        {"secret-1", "secret-2", "secret-3", "secret-4", "secret-5", "secret-6", "secret-7", "secret-8"})
        EXPECT_THAT(all, testing::Not(testing::HasSubstr(secret)));
}

// A redirect followed to another host: what that host sets is not the asked host's cookie.
TEST(HttpClientWithHeaderFields, GivesNoCookiesOfAnAnswerFromAnotherHost)
{
    // Starts without routes because one of them needs the service's own address, which is known
    // only once the service exists.
    FakeService service({});
    service.SetRoutes({{"/moved",
                           Answer({{"status", 307},
                               {"location", QString::fromStdString(service.Url("/set", "127.0.0.1"))}})},
        {"/set", Answer({{"text", "{}"}, {"set-cookies", QJsonArray {"SESSDATA=elsewhere; Path=/"}}})},
        {"/here", Answer({{"status", 307}, {"location", "/set"}})}});
    const HttpClient client = TrustingTheService();
    const WebAnswer elsewhere = client.Get(Asking(service.Url("/moved")));
    EXPECT_EQ(elsewhere.status, 200);
    EXPECT_TRUE(elsewhere.cookies.empty());
    // The route that sets the cookie is the same as before, so it is the change of host, not the
    // redirect, that decides whether cookies are handed on.
    EXPECT_EQ(client.Get(Asking(service.Url("/here"))).cookies,
        std::vector<std::string> {"SESSDATA=elsewhere; Path=/"})
        << "a redirect on the same host keeps them";
    // Two calls with two requests each: /moved and /set, then /here and /set.
    EXPECT_EQ(service.Requests().size(), 4u) << "both redirects were followed";
}

TEST(HttpClientWithHeaderFields, HandsBackARedirectItIsNotToFollow)
{
    FakeService service(
        {{"/short",
             Answer({{"status", 302}, {"location", "https://www.bilibili.com/video/BV1xx411c7mD?p=1"}})},
            {"/relative", Answer({{"status", 301}, {"location", "/video/av2"}})}});
    const HttpClient client = TrustingTheService();
    const WebAnswer absolute = client.Get(Asking(service.Url("/short"), {}, false));
    EXPECT_EQ(absolute.status, 302);
    EXPECT_EQ(absolute.location, "https://www.bilibili.com/video/BV1xx411c7mD?p=1");
    // A relative location is handed back resolved against the address asked, so the caller can use
    // it without knowing where it came from.
    EXPECT_EQ(client.Get(Asking(service.Url("/relative"), {}, false)).location, service.Url("/video/av2"));
    EXPECT_EQ(service.Requests().size(), 2u) << "neither was followed";
}

TEST(HttpClientWithHeaderFields, SaysWhyThereWasNoAnswer)
{
    // /huge is 4 MiB, above the 1 MiB limit set below; the other routes hang, break off, or
    // redirect away from https.
    FakeService service({{"/hang", Answer({{"hang", true}})}, {"/cut", Answer({{"cut", true}})},
        {"/huge", Answer({{"huge", 4 << 20}})},
        {"/to-file", Answer({{"status", 302}, {"location", "file:///etc/passwd"}})}});
    FakeService selfSigned({{"/x", Answer({{"text", "x"}})}}, FakeService::Certificate::SelfSigned);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string closedPort = std::to_string(closed.serverPort());
    closed.close();

    HttpClient::Options options;
    // Also bounds how long the test itself waits on /hang.
    options.requestTimeout = 1s;
    options.maxBodyBytes = 1 << 20;
    const HttpClient client = TrustingTheService(options);
    struct Case {
        std::string url;
        WebFailure failure;
    };
    // The causes a user could act on have their own values, while a body over the limit, a
    // redirect to a file and an address that is not https all share Other.
    for (const Case& c :
        {Case {"https://127.0.0.1:" + closedPort + "/", WebFailure::NoConnection},
            Case {service.Url("/hang"), WebFailure::TimedOut},
            Case {selfSigned.Url("/x"), WebFailure::CertificateNotTrusted},
            Case {service.Url("/cut"), WebFailure::ConnectionLost},
            Case {service.Url("/huge"), WebFailure::Other}, Case {service.Url("/to-file"), WebFailure::Other},
            Case {"file:///etc/passwd", WebFailure::Other}}) {
        const WebAnswer answer = client.Get(Asking(c.url));
        EXPECT_FALSE(answer.Answered()) << c.url;
        EXPECT_EQ(answer.failure, c.failure) << c.url;
        EXPECT_TRUE(answer.body.empty()) << c.url;
    }
}

// Side by side, the answer that is ready first is handed over first, whatever the order asked.
TEST(HttpClientWithHeaderFields, SendsRequestsSideBySideAndHandsOverEachAnswerAsItArrives)
{
    FakeService service(
        {{"/slow", Answer({{"text", "slow"}, {"delay", 1.0}})}, {"/quick", Answer({{"text", "quick"}})},
            {"/missing-page", Answer({{"status", 404}, {"text", "{\"code\":-404}"}})}});
    const HttpClient client = TrustingTheService();
    std::vector<std::pair<std::size_t, std::string>> answered;
    // The call returns only after each answer was handed over, so the list may be checked right
    // after it. The index is the request's place in the list asked, which lets a caller match
    // answers that arrive out of order.
    client.GetSideBySide(
        {Asking(service.Url("/slow")), Asking(service.Url("/quick")), Asking(service.Url("/missing-page"))},
        [&answered](std::size_t index, WebAnswer answer) {
            answered.emplace_back(index, std::to_string(answer.status) + " " + BodyOf(answer));
        });
    ASSERT_EQ(answered.size(), 3u);
    // Only the slow one's place is certain, since it waits a full second. The two quick ones may
    // arrive in either order, so they are merely looked for.
    EXPECT_EQ(answered.back(), (std::pair<std::size_t, std::string> {0, "200 slow"}));
    EXPECT_THAT(answered, testing::Contains(std::pair<std::size_t, std::string> {1, "200 quick"}));
    EXPECT_THAT(answered, testing::Contains(std::pair<std::size_t, std::string> {2, "404 {\"code\":-404}"}));

    // The connections are kept for the next requests.
    client.GetSideBySide(
        {Asking(service.Url("/quick")), Asking(service.Url("/quick"))}, [](std::size_t, WebAnswer) {});
    std::set<int> before, after;
    const auto requests = service.Requests();
    // The first three records are the first round's and the two after them the second's. Each port
    // of the second round must have been seen in the first, because a new connection would show a
    // new port.
    for (std::size_t index = 0; index < requests.size(); ++index)
        (index < 3 ? before : after).insert(requests[index].clientPort);
    for (const int port : after)
        EXPECT_TRUE(before.contains(port)) << "a kept connection";
}

TEST(HttpClientWithHeaderFields, AnAbortEndsRequestsSideBySideAndRefusesLaterOnes)
{
    FakeService service({{"/hang", Answer({{"hang", true}})}, {"/x", Answer({{"text", "x"}})}});
    const HttpClient client = PatientClient();
    std::jthread closing = AbortingSoon(client);
    std::vector<WebAnswer> answers;
    client.GetSideBySide({Asking(service.Url("/hang")), Asking(service.Url("/hang"))},
        [&answers](std::size_t, WebAnswer answer) { answers.push_back(std::move(answer)); });
    closing.join();
    // An aborted request still gets its callback, so a caller that counts answers is not left
    // waiting for one.
    ASSERT_EQ(answers.size(), 2u);
    for (const WebAnswer& answer : answers)
        EXPECT_FALSE(answer.Answered());
    EXPECT_FALSE(client.Get(Asking(service.Url("/x"))).Answered());
}

// The usual proxy variables reach the requests: https through the proxy's tunnel, and the hosts
// of no_proxy straight.
TEST(HttpClientWithHeaderFields, GoesThroughTheProxyThatTheEnvironmentNames)
{
    FakeService service({{"/x/web-interface/view?bvid=BV1xx411c7mD", Answer({{"text", "through"}})},
        {"/direct", Answer({{"text", "direct"}})}});
    // The proxy is told the service's port, so a tunnel asked for under another host name still
    // ends at the fake service. The client has no address override that could lead it there.
    DelayProxy proxy(service.Port(), 0, DelayProxy::Kind::HttpProxy);
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.Port());
    // Set before the client is made, and valid for the whole process.
    setenv("https_proxy", proxyAddress.c_str(), 1);
    setenv("no_proxy", "localhost", 1);
    const HttpClient client = TrustingTheService();
    const WebAnswer through
        = client.Get(Asking("https://api.bilibili.com/x/web-interface/view?bvid=BV1xx411c7mD"));
    const WebAnswer direct = client.Get(Asking(service.Url("/direct")));
    // Removed before the checks, so that the requests of later tests do not go to a proxy that no
    // longer exists.
    unsetenv("https_proxy");
    unsetenv("no_proxy");
    EXPECT_EQ(BodyOf(through), "through");
    EXPECT_EQ(BodyOf(direct), "direct");
    // A single tunnel, and for the outside name: /direct reached the service without the proxy.
    EXPECT_EQ(proxy.Tunnels(), (std::vector<std::string> {"api.bilibili.com:443"}));
}

// What a streamed GET handed to its receiver, and its answer.
struct Streamed {
    StreamedAnswer answer;
    Bytes body;
};

// Collects a streamed body while letting a test end the transfer in two ways: keepTaking is asked
// after each piece, with the total so far, and goOn is asked apart from any data. Leaving either
// one null means it never stops the transfer.
Streamed Stream(const HttpClient& client, const WebRequest& request,
    std::function<bool(std::size_t received)> keepTaking = nullptr, std::function<bool()> goOn = nullptr)
{
    Streamed streamed;
    streamed.answer = client.GetStreamed(
        request,
        [&](const StreamedAnswer&, const char* data, std::size_t length) {
            // The piece is added before keepTaking is asked, so the piece that leads to a stop is
            // still part of the body.
            streamed.body.insert(streamed.body.end(), data, data + length);
            return !keepTaking || keepTaking(streamed.body.size());
        },
        [&] { return !goOn || goOn(); });
    return streamed;
}

// Without a length it runs to the end: from 1,000,000 in a body of 3,145,728 bytes it gives the
// last 2,145,728. The range must lie within the bytes, as nothing is checked here.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t length = std::string::npos)
{
    const std::size_t end = length == std::string::npos ? bytes.size() : from + length;
    return Bytes(
        bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// Each test gets its own file and its own service, so records and connections do not carry over.
// The routes serve the same 3 MiB file in different ways, except /slow.mp4, which sends nothing.
class StreamedGet : public testing::Test {
protected:
    StreamedGet()
        : file(FileOf(3 << 20))
        , service({{"/v.mp4", Answer({{"file", file.Path()}, {"type", "video/mp4"}, {"etag", "\"v1\""}})},
              {"/cut.mp4", Answer({{"file", file.Path()}, {"cut-after", 100'000}})},
              {"/whole-only.mp4", Answer({{"file", file.Path()}, {"ignore-range", true}})},
              {"/site-only.mp4", Answer({{"file", file.Path()}, {"referer", "https://www.bilibili.com/"}})},
              {"/slow.mp4", Answer({{"hang", true}})}})
    {
    }

    // The pattern makes a wrong offset visible. Within a block of 256 bytes the values step by 7,
    // and each block is shifted by one: byte 0 is 0, byte 1 is 7, byte 256 is 1. The sequence
    // repeats only after 65,536 bytes.
    static BinaryFile FileOf(std::size_t size)
    {
        Bytes bytes(size);
        for (std::size_t index = 0; index < size; ++index)
            bytes[index] = static_cast<unsigned char>(index * 7 + index / 256);
        // Built directly in the caller's member, which this relies on: a QTemporaryFile can be
        // neither copied nor moved.
        return BinaryFile(bytes);
    }

    Bytes Contents() const
    {
        QFile read(file.Path());
        read.open(QIODevice::ReadOnly);
        const QByteArray all = read.readAll();
        return Bytes(all.begin(), all.end());
    }

    // Must stay declared before the service, since the constructor passes its path into the routes
    // and members are initialised in this order. It is also destroyed last, after the service that
    // reads it.
    BinaryFile file;
    FakeService service;
};

TEST_F(StreamedGet, HandsOverABodyOfAnySizeAsItArrivesWithWhatItsHeadSays)
{
    HttpClient::Options small;
    // A third of the file's size: an ordinary Get would give nothing here, while a streamed one
    // must not be bound by it.
    small.maxBodyBytes = 1 << 20;
    const HttpClient client = TrustingTheService(small);
    const Streamed streamed = Stream(client, Asking(service.Url("/v.mp4")));
    EXPECT_EQ(streamed.answer.status, 200);
    EXPECT_TRUE(streamed.answer.Whole());
    EXPECT_EQ(streamed.answer.length, 3u << 20);
    EXPECT_EQ(streamed.answer.entityTag, "\"v1\"");
    EXPECT_EQ(streamed.answer.contentType, "video/mp4");
    EXPECT_EQ(streamed.answer.received, 3u << 20);
    EXPECT_EQ(streamed.body, Contents()) << "not held to the size limit of other requests";
}

TEST_F(StreamedGet, AsksForTheRestOfAFileWithARange)
{
    const HttpClient client = TrustingTheService();
    const Streamed rest = Stream(client, Asking(service.Url("/v.mp4"), {"Range: bytes=1000000-"}));
    EXPECT_EQ(rest.answer.status, 206);
    EXPECT_EQ(rest.answer.rangeStart, 1'000'000u);
    // The total is the size of the entire file, not of the part that was sent.
    EXPECT_EQ(rest.answer.rangeTotal, 3u << 20);
    // Whole() speaks of the part asked for: it holds although the first 1,000,000 bytes of the
    // file are not in this body.
    EXPECT_TRUE(rest.answer.Whole());
    EXPECT_EQ(rest.body, Slice(Contents(), 1'000'000));

    const Streamed whole = Stream(client, Asking(service.Url("/whole-only.mp4"), {"Range: bytes=1000000-"}));
    EXPECT_EQ(whole.answer.status, 200) << "a server that ignores the range";
    // With no range start and status 200, a caller can tell that the body begins at byte 0 and
    // must not be appended to a part it already has.
    EXPECT_EQ(whole.answer.rangeStart, std::nullopt);

    // The start lies past the 3,145,728 bytes of the file. The refusal still tells the file's
    // size, and its body is not passed to the receiver.
    const Streamed beyond = Stream(client, Asking(service.Url("/v.mp4"), {"Range: bytes=99999999-"}));
    EXPECT_EQ(beyond.answer.status, 416);
    EXPECT_EQ(beyond.answer.rangeTotal, 3u << 20);
    EXPECT_TRUE(beyond.body.empty());
}

TEST_F(StreamedGet, AConnectionThatEndsEarlyIsNoWholeBodyAndSaysHowMuchCame)
{
    const Streamed streamed = Stream(TrustingTheService(), Asking(service.Url("/cut.mp4")));
    EXPECT_FALSE(streamed.answer.Whole());
    EXPECT_EQ(streamed.answer.failure, WebFailure::ConnectionLost);
    EXPECT_FALSE(streamed.answer.stopped);
    // The count covers exactly what the receiver was given, so it can serve as the place to go on
    // from.
    EXPECT_EQ(streamed.answer.received, streamed.body.size());
    // Compares only as many bytes as came, without fixing their number, since the break is set by
    // the server and not by the client.
    EXPECT_EQ(streamed.body, Slice(Contents(), 0, streamed.body.size())) << "what came is right";
}

TEST_F(StreamedGet, AnErrorPageIsNotHandedOver)
{
    // The route asks for a Referer that this request lacks. The 403 is reported in the answer, but
    // its page must not reach the receiver, which would take it for part of the file.
    const Streamed refused = Stream(TrustingTheService(), Asking(service.Url("/site-only.mp4")));
    EXPECT_EQ(refused.answer.status, 403);
    EXPECT_TRUE(refused.body.empty());
    const Streamed allowed = Stream(TrustingTheService(),
        Asking(
            service.Url("/site-only.mp4"), {"Referer: https://www.bilibili.com/", "User-Agent: Browser/2"}));
    EXPECT_EQ(allowed.answer.status, 200);
    EXPECT_EQ(allowed.body.size(), 3u << 20);
}

TEST_F(StreamedGet, TheReceiverOrTheCallerEndsIt)
{
    const HttpClient client = TrustingTheService();
    // The receiver refuses once it has 500,000 bytes or more. Pieces come in sizes the test does
    // not control, so the check below only asks for less than the full 3 MiB.
    const Streamed full = Stream(
        client, Asking(service.Url("/v.mp4")), [](std::size_t received) { return received < 500'000; });
    EXPECT_TRUE(full.answer.stopped);
    EXPECT_FALSE(full.answer.Whole());
    EXPECT_LT(full.body.size(), std::size_t {3} << 20);

    const auto started = std::chrono::steady_clock::now();
    // The server sends nothing, so the receiver is never called and cannot end this. The caller's
    // function must therefore be asked while no data arrives; it turns false after 300 ms.
    const Streamed cancelled = Stream(client, Asking(service.Url("/slow.mp4")), nullptr,
        [&] { return std::chrono::steady_clock::now() - started < 300ms; });
    EXPECT_TRUE(cancelled.answer.stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "ended by the caller, not by a time limit";
}

} // namespace
