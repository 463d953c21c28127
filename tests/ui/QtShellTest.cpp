#include "ui/QtShell.h"
#include "support/UrlRecorder.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class QtShellTest : public testing::Test {
protected:
    QtShellTest()
        : shell(cancellation)
    {
    }

    Cancellation cancellation;
    QtShell shell;
};

TEST_F(QtShellTest, BrowserIsHandedTheAddress)
{
    UrlRecorder browser;
    shell.OpenInBrowser("https://clipscope.example.org/a?b=1");
    EXPECT_EQ(browser.opened, QStringList {"https://clipscope.example.org/a?b=1"});
}

QStringList toolkitSaid;

void RecordToolkitMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    toolkitSaid << message;
}

// A desktop without a browser (no xdg-open or other launcher on the PATH, none named in the
// environment): the toolkit's complaint is nothing a user of the window can act on, so nothing
// of it reaches the terminal.
TEST_F(QtShellTest, WithNoBrowserKnownOpeningSaysNothingOnTheTerminal)
{
    const QTemporaryDir emptyFolder;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyFolder.path().toUtf8());
    const char* launchers[] = {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
        "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"};
    std::vector<std::pair<const char*, QByteArray>> kept;
    for (const char* name : launchers) {
        kept.emplace_back(name, qgetenv(name));
        qunsetenv(name);
    }
    toolkitSaid.clear();
    const QtMessageHandler before = qInstallMessageHandler(RecordToolkitMessage);

    shell.OpenInBrowser("file:///nowhere/share/clipscope/homepage/index.html");
    QTest::qWait(100);

    qInstallMessageHandler(before);
    qputenv("PATH", path);
    for (const auto& [name, value] : kept)
        if (!value.isNull())
            qputenv(name, value);
    EXPECT_TRUE(toolkitSaid.isEmpty()) << toolkitSaid.join('\n').toStdString();
}

} // namespace
