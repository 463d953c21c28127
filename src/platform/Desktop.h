#pragma once

#include "platform/Form.h"
#include "platform/Host.h"
#include "platform/HttpClient.h"

#include <memory>

// The program's desktop session: the window toolkit, the main window built from its form, and
// the Host bound to it. Only one exists at a time.
class Desktop {
public:
    // For tests only: where the network client and the player reach the service, and whom they
    // trust.
    struct TestOptions {
        HttpClient::Options http;
        std::optional<std::string> mediaCaFile;
    };

    explicit Desktop(const WindowForm& form);
    Desktop(const WindowForm& form, const TestOptions& options);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Host& host();
    void Bind(const WindowEvents& events);

    // Shows the window and reports it created.
    void Show();
    // Shows the window, reports it created, and handles its events until it is closed.
    void Run();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
