#pragma once

#include "core/Shell.h"

#include <vector>

// The desktop of a user "user", whose browser remembers the addresses it was handed.
class FakeShell : public virtual Shell {
public:
    const std::vector<Text>& OpenedInBrowser() const { return browser_; }

    std::filesystem::path VideoFolder() override { return "/home/user/Videos"; }
    std::filesystem::path DocumentFolder() override { return "/home/user/Documents"; }
    void OpenInBrowser(const Text& address) override { browser_.push_back(address); }

private:
    std::vector<Text> browser_;
};
