#pragma once

#include "core/EventRoutes.h"
#include "core/Form.h"
#include "core/Host.h"
#include "core/Lanes.h"
#include "core/NetworkOverrides.h"
#include "platform/http/HttpClient.h"

#include <memory>

class MainWindow;

// The window's parts: the window toolkit, the main window built from its form, the Host bound to
// it, the window of saves and the sign-in dialog, with the handlers of the window's events run on
// the lanes of `work` that their routes name. Only one exists at a time; `work` outlives it. Tests
// give the network overrides and their own limits for the network client.
class Desktop {
public:
    Desktop(const WindowForm& form, Lanes& work, const NetworkOverrides& overrides = {},
        HttpClient::Options http = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Host& host();
    MainWindow& window();
    // Binds each handler to its event, to run as its route says.
    void Bind(const WindowEvents& events, const EventRoutes& routes);
    // Closes the window without asking about saves, as the end of the session does: nobody may be
    // there to answer, and what came is kept either way.
    void Terminate();
    // As MainWindow::SetBusy.
    void SetBusy(bool busy);

    // Shows the window and reports it created.
    void Show();
    // Shows the window, reports it created, plays `address` when one is given, and handles the
    // window's events until it is closed; the event loop's exit code.
    int Run(const std::optional<Text>& address = std::nullopt);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
