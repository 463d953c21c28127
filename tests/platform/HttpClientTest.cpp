/*
 * Exercises HttpClient::Get against FakeService, whose canned answers are keyed by request target
 * and described by small JSON objects built with Answer. TrustingTheService builds a client that
 * accepts the service's certificate authority, so a test changes just the options it is about. The
 * failures tried here show up as an empty body, whether the cause is the status, the address, the
 * certificate, the size or the time.
 */
#include "platform/HttpClient.h"
#include "support/FakeService.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

HttpClient TrustingTheService(HttpClient::Options options = {})
{
    // Set after the caller's options are taken, so it replaces a caFile they carry, while limits,
    // timeouts and connectTo pass through unchanged.
    options.caFile = FakeService::CaFile();
    return HttpClient(options);
}

QJsonObject Answer(std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject answer;
    for (const auto& [key, value] : fields)
        answer[key] = value;
    return answer;
}

class BinaryFile {
public:
    explicit BinaryFile(const ByteSet& bytes)
    {
        // QTemporaryFile has no file name until open() has made the file, and the flush lets
        // another reader of Path() see the bytes. The file is deleted with this object, so it must
        // outlive the requests that are answered from it.
        file_.open();
        file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file_.flush();
    }
    QString Path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

ByteSet EveryByteValue()
{
    ByteSet bytes;
    // Three rounds of 0 to 255 make 768 bytes with zeros and line ends in the middle, so a body
    // cut at a zero or treated as text would differ.
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<unsigned char>(value));
    return bytes;
}

TEST(HttpClient, GivesTheBodyByteForByte)
{
    const ByteSet bytes = EveryByteValue();
    BinaryFile file(bytes);
    FakeService service({{"/bytes?a=1&b=%E4%B8%AD", Answer({{"file", file.Path()}})},
        {"/moved", Answer({{"status", 302}, {"location", "/bytes?a=1&b=%E4%B8%AD"}})}});
    const HttpClient client = TrustingTheService();
    EXPECT_EQ(client.Get(service.Url("/bytes?a=1&b=%E4%B8%AD")), bytes);
    EXPECT_EQ(client.Get(service.Url("/moved")), bytes) << "a redirect within https is followed";

    const auto requests = service.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().headers["user-agent"].toString().toStdString(), HttpClient::UserAgent());
}

TEST(HttpClient, ReachesAServiceHostAtTheAddressItIsToldOf)
{
    FakeService service(
        {{"/clip/v1/video/detail?video_id=1", Answer({{"text", "{\"message\":\"success\"}"}})}});
    HttpClient::Options options;
    options.connectTo = {service.ConnectTo("api.vc.bilibili.com")};
    const ByteSet body
        = TrustingTheService(options).Get("https://api.vc.bilibili.com/clip/v1/video/detail?video_id=1");
    EXPECT_EQ(std::string(body.begin(), body.end()), "{\"message\":\"success\"}");
}

TEST(HttpClient, GivesNoBytesWhenNoBodyCanBeHad)
{
    // 3 << 20 is 3 MiB, three times the 1 MiB maxBodyBytes set below, so /large breaks the limit
    // although the service answers it in full.
    BinaryFile large(ByteSet(3 << 20, 'x'));
    FakeService service({
        {"/error", Answer({{"status", 500}, {"text", "<html>error</html>"}})},
        {"/to-file", Answer({{"status", 302}, {"location", "file:///etc/passwd"}})},
        {"/to-ftp", Answer({{"status", 302}, {"location", "ftp://127.0.0.1/x"}})},
        {"/cut", Answer({{"cut", true}})},
        {"/large", Answer({{"file", large.Path()}})},
    });
    HttpClient::Options small;
    small.maxBodyBytes = 1 << 20;
    const HttpClient client = TrustingTheService(small);
    for (const char* target : {"/missing", "/error", "/to-file", "/to-ftp", "/cut", "/large"})
        EXPECT_TRUE(client.Get(service.Url(target)).empty()) << target;
    EXPECT_TRUE(client.Get("file:///etc/passwd").empty());
    EXPECT_TRUE(client.Get("not an address").empty());
}

TEST(HttpClient, RefusesCertificatesItDoesNotTrust)
{
    FakeService trusted({{"/x", Answer({{"text", "x"}})}});
    EXPECT_TRUE(HttpClient().Get(trusted.Url("/x")).empty())
        << "the test authority is not in the system store";

    // This client does accept the test authority, so a missing CA file cannot be what makes it
    // refuse the self-signed certificate.
    FakeService selfSigned({{"/x", Answer({{"text", "x"}})}}, FakeService::Certificate::SelfSigned);
    EXPECT_TRUE(TrustingTheService().Get(selfSigned.Url("/x")).empty());
}

TEST(HttpClient, GivesUpOnAServerThatDoesNotAnswer)
{
    FakeService silent({{"/hang", Answer({{"hang", true}})}});
    HttpClient::Options quick;
    quick.requestTimeout = 1s;
    EXPECT_TRUE(TrustingTheService(quick).Get(silent.Url("/hang")).empty());

    // Listening without naming a port lets the system pick a free one. Closing again leaves a
    // number nobody listens on, so the connection is refused at once instead of running into the
    // timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto port = closed.serverPort();
    closed.close();
    EXPECT_TRUE(TrustingTheService().Get("https://127.0.0.1:" + std::to_string(port) + "/").empty())
        << "a refused connection";
}

} // namespace
