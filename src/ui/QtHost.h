#pragma once

#include "core/Cancellation.h"
#include "core/Host.h"
#include "core/SystemClock.h"
#include "platform/files/DiskFiles.h"
#include "platform/http/HttpNetwork.h"
#include "platform/keyring/KeyringSecrets.h"
#include "platform/media/AvMerger.h"
#include "platform/settings/QtPreferences.h"
#include "ui/QtPlayer.h"
#include "ui/QtSaveList.h"
#include "ui/QtShell.h"
#include "ui/QtWindow.h"

// The Host of the running program: the real implementation of each port, bound to the main
// window and to one cancellation, which ends at once every call of the work that uses the host
// (see Cancellation). Made on the window's thread, the application's.
class QtHost : public Host,
               public QtWindow,
               public QtPlayer,
               public QtShell,
               public QtSaveList,
               public HttpNetwork,
               public SystemClock,
               public DiskFiles,
               public KeyringSecrets,
               public QtPreferences,
               public AvMerger {
public:
    QtHost(MainWindow& window, HttpClient http, Cancellation& cancellation);

    // The window of saves, which StartSave hands its saves to and which ShowSaveOf and the save
    // dialog ask, on the window's thread.
    void ListSavesIn(SavesWindow& saves);
};
