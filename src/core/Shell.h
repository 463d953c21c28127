#pragma once

#include <filesystem>
#include <string>

// The desktop around the window: the user's folders and the web browser.
class Shell {
public:
    virtual ~Shell() = default;

    // The user's folders for videos and for documents.
    virtual std::filesystem::path VideoFolder() = 0;
    virtual std::filesystem::path DocumentFolder() = 0;
    // Hands the address, in UTF-8, to the default web browser and returns at once.
    virtual void OpenInBrowser(const std::string& address) = 0;
};
