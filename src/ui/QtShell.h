#pragma once

#include "core/Cancellation.h"
#include "core/Shell.h"
#include "ui/WindowThread.h"

// The desktop's folders of the user, and its browser, handed the address on the window's thread.
class QtShell : public virtual Shell {
public:
    explicit QtShell(Cancellation& cancellation)
        : thread_(cancellation)
    {
    }

    std::filesystem::path VideoFolder() override;
    std::filesystem::path DocumentFolder() override;
    void OpenInBrowser(const std::string& address) override;

private:
    WindowThread thread_;
};
