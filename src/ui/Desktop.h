#pragma once

#include "core/Form.h"
#include "core/Host.h"
#include "core/NetworkOverrides.h"
#include "platform/http/HttpClient.h"

#include <memory>

class BackgroundWork;
class MainWindow;

// The program's desktop session: the window toolkit, the main window built from its form, the
// Host bound to it, and the owner of the work that runs beside the window (the Play). Only one
// exists at a time. While it exists, SIGTERM and SIGINT close the window as its close button
// does. Tests give the network overrides and their own limits for the network client.
class Desktop {
public:
    explicit Desktop(
        const WindowForm& form, const NetworkOverrides& overrides = {}, HttpClient::Options http = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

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
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
