#pragma once

#include "platform/Form.h"
#include "platform/Host.h"
#include "platform/NetworkOverrides.h"
#include "platform/http/HttpClient.h"

#include <memory>

class MainWindow;

// The program's desktop session: the window toolkit, the main window built from its form, and
// the Host bound to it. Only one exists at a time. Tests give the network overrides and their
// own limits for the network client.
class Desktop {
public:
    explicit Desktop(
        const WindowForm& form, const NetworkOverrides& overrides = {}, HttpClient::Options http = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Host& host();
    MainWindow& window();
    void Bind(const WindowEvents& events);

    // Shows the window and reports it created.
    void Show();
    // Shows the window, reports it created, plays `address` when one is given, and handles the
    // window's events until it is closed.
    void Run(const std::optional<Text>& address = std::nullopt);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
