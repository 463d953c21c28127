/*
 * Binds the bases that take it to one cancellation, and passes the saves window on to two of them.
 */
#include "ui/QtHost.h"

QtHost::QtHost(MainWindow& window, HttpClient http, Cancellation& cancellation)
    : QtWindow(window, cancellation)
    , QtPlayer(window, cancellation)
    , QtShell(cancellation)
    , QtSaveList(cancellation)
    , HttpNetwork(std::move(http), cancellation)
    , SystemClock(cancellation)
    , DiskFiles(cancellation)
    , KeyringSecrets(cancellation)
    , AvMerger(cancellation)
{
}

void QtHost::ListSavesIn(SavesWindow& saves)
{
    // Unqualified, either call would recurse into this method.
    QtWindow::ListSavesIn(saves);
    QtSaveList::ListSavesIn(saves);
}
