#include "ui/QtShell.h"

#include "ui/QtText.h"
#include "ui/ToolkitNotices.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The toolkit's complaint that the desktop knows no browser goes nowhere: the terminal is no
// place a user of the window reads, and the window (closing as it opens the home page) has
// nothing to show it in.
void OpenQuietly(const QUrl& address)
{
    WithoutToolkitNotices(
        [](const QString&) { return true; }, [&address] { QDesktopServices::openUrl(address); });
}

} // namespace

std::filesystem::path QtShell::VideoFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdU16String();
}

std::filesystem::path QtShell::DocumentFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdU16String();
}

void QtShell::OpenInBrowser(const std::string& address)
{
    thread_.Later([=] { OpenQuietly(QUrl(QStringFromUtf8(address))); });
}
