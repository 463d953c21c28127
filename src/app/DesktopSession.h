#pragma once

#include "app/BackgroundWork.h"
#include "core/Form.h"
#include "core/Host.h"
#include "core/NetworkOverrides.h"
#include "platform/http/HttpClient.h"

#include <memory>
#include <optional>

class Desktop;
class MainWindow;
class TerminationSignals;

// The program's desktop session: the owner of the work that runs beside the window, and the
// window's parts, whose events run on that work's lanes as WindowEventRoutes says. Only one exists
// at a time. While it exists, SIGTERM and SIGINT close the window as its close button does.
// Tests give the network overrides and their own limits for the network client.
class DesktopSession {
public:
    explicit DesktopSession(
        const WindowForm& form, const NetworkOverrides& overrides = {}, HttpClient::Options http = {});
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    Host& host();
    MainWindow& window();
    BackgroundWork& work();
    void Bind(const WindowEvents& events);

    // Shows the window and reports it created.
    void Show();
    // Shows the window, reports it created, plays `address` when one is given, and handles the
    // window's events until it is closed; the event loop's exit code.
    int Run(const std::optional<Text>& address = std::nullopt);

private:
    BackgroundWork work_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<TerminationSignals> terminationSignals_;
};
