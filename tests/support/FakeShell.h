#pragma once

#include "core/Shell.h"

#include <string>
#include <vector>

// The desktop of a user "user", whose browser remembers the addresses it was handed.
class FakeShell : public virtual Shell {
public:
    const std::vector<std::string>& OpenedInBrowser() const { return browser_; }

    std::filesystem::path VideoFolder() override { return "/home/user/Videos"; }
    std::filesystem::path DocumentFolder() override { return "/home/user/Documents"; }
    void OpenInBrowser(const std::string& address) override { browser_.push_back(address); }

private:
    std::vector<std::string> browser_;
};
