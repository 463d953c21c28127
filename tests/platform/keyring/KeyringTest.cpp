// The program's items in the desktop's real keyring. keyring_tests runs on a private session bus
// with its own gnome-keyring-daemon, unlocked with a test password (scripts/with-test-keyring);
// keyring_absent_tests runs where no session bus answers at all.
#include "platform/keyring/Keyring.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs the keyring's operation and the event loop until it has answered (or 20 s have passed).
template <class Result, class Start> std::optional<Result> Answer(Start start)
{
    std::optional<Result> answer;
    QEventLoop loop;
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    start([&](Result given) {
        answer = std::move(given);
        loop.quit();
    });
    if (!answer)
        loop.exec();
    return answer;
}

std::optional<SecretRead> Read(const std::string& name)
{
    return Answer<SecretRead>([&](auto done) { Keyring::Read(name, done); });
}

std::optional<KeyringOutcome> Keep(const std::string& name, const Bytes& secret)
{
    return Answer<KeyringOutcome>([&](auto done) { Keyring::Keep(name, secret, done); });
}

std::optional<KeyringOutcome> Forget(const std::string& name)
{
    return Answer<KeyringOutcome>([&](auto done) { Keyring::Forget(name, done); });
}

Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// What the desktop's own tool says of the program's item, as the user would look it up.
QByteArray SecretTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("secret-tool", arguments);
    tool.waitForFinished(20'000);
    return tool.readAllStandardOutput();
}

QByteArray LookedUpWithSecretTool(const std::string& name)
{
    return SecretTool({"lookup", "server", "clipscope", "user", QString::fromStdString(name)});
}

QByteArray FoundWithSecretTool(const std::string& name)
{
    return SecretTool({"search", "--all", "server", "clipscope", "user", QString::fromStdString(name)});
}

TEST(Keyring, KeepsReadsReplacesAndForgetsAnItem)
{
    const std::string name = "keyring-test-item";
    Forget(name);
    const Bytes secret = BytesOf("{\"cookies\":{\"SESSDATA\":\"a%2Cb*c\"}}\n\x01\xff");
    ASSERT_EQ(Keep(name, secret), KeyringOutcome::Done);
    const std::optional<SecretRead> read = Read(name);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->outcome, KeyringOutcome::Done);
    EXPECT_EQ(read->secret, secret) << "kept byte for byte";

    ASSERT_EQ(Keep(name, BytesOf("second")), KeyringOutcome::Done);
    EXPECT_EQ(Read(name)->secret, BytesOf("second")) << "one item, replaced";

    EXPECT_EQ(Forget(name), KeyringOutcome::Done);
    const std::optional<SecretRead> gone = Read(name);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->outcome, KeyringOutcome::Done);
    EXPECT_FALSE(gone->secret) << "nothing there";
    EXPECT_EQ(Forget(name), KeyringOutcome::Done) << "forgetting what is not there is no failure";
}

TEST(Keyring, TheItemIsTheKeyringsOwnAsTheDesktopsToolsSeeIt)
{
    const std::string name = "keyring-test-visible";
    const Bytes secret = BytesOf("{\"cookies\":{\"SESSDATA\":\"seen%2Cby*secret-tool\"}}");
    ASSERT_EQ(Keep(name, secret), KeyringOutcome::Done);
    EXPECT_THAT(FoundWithSecretTool(name).toStdString(), testing::HasSubstr("label = clipscope"));
    // The library keeps binary data as base64 text.
    const QByteArray seen = QByteArray::fromBase64(LookedUpWithSecretTool(name).trimmed());
    EXPECT_EQ(Bytes(seen.begin(), seen.end()), secret) << "secret-tool reads back the secret that was kept";
    ASSERT_EQ(Forget(name), KeyringOutcome::Done);
    EXPECT_TRUE(LookedUpWithSecretTool(name).isEmpty()) << "forgotten for the desktop's tools too";
    EXPECT_TRUE(FoundWithSecretTool(name).isEmpty());
}

TEST(KeyringAbsent, EveryOperationSaysThatNoKeyringAnswers)
{
    const std::optional<SecretRead> read = Read("keyring-test-absent");
    ASSERT_TRUE(read) << "answers without waiting for a keyring that is not there";
    EXPECT_EQ(read->outcome, KeyringOutcome::NoKeyring);
    EXPECT_FALSE(read->secret);
    EXPECT_EQ(Keep("keyring-test-absent", BytesOf("x")), KeyringOutcome::NoKeyring);
    EXPECT_EQ(Forget("keyring-test-absent"), KeyringOutcome::NoKeyring);
}

} // namespace
