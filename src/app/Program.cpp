#include "app/Program.h"

#include "app/GlobalState.h"
#include "app/MainWindowForm.h"
#include "app/Settings.h"
#include "platform/Desktop.h"

#include <cstdlib>

void OnMainWindowCreated()
{
}

void OnMainWindowDestroying(Host& host)
{
    host.OpenInBrowser(HomePageUrl);
}

int RunClipscope()
{
    InitGlobalState();
    std::atexit(ReleaseGlobalState);

    Desktop desktop(MainWindowForm());
    Host& host = desktop.host();
    desktop.Bind({
        .created = [] { OnMainWindowCreated(); },
        .destroying = [&host] { OnMainWindowDestroying(host); },
    });
    desktop.Run();
    return 0;
}
