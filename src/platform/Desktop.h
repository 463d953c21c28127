#pragma once

#include "platform/Form.h"
#include "platform/Host.h"

#include <memory>

// The program's desktop session: the window toolkit, the main window built from its form, and
// the Host bound to it. Only one exists at a time.
class Desktop {
public:
    explicit Desktop(const WindowForm& form);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Host& host();
    void Bind(const WindowEvents& events);

    // Shows the window, reports it created, and handles its events until it is closed.
    void Run();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
