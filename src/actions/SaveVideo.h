#pragma once

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Network.h"
#include "core/Saves.h"
#include "core/Shell.h"
#include "core/Window.h"
#include "downloads/FileNames.h"

#include <functional>
#include <optional>
#include <string>

// A video file to save, with what its server wants to be sent.
struct VideoToSave {
    std::string address; // UTF-8
    std::string referrer;
    std::string userAgent;
    FileNaming naming;
    // A fresh address of the same file once this one has expired, if there is a way to ask.
    std::function<std::optional<std::string>()> freshAddress;
};

// Asks where to save the video, proposing a name in the user's video folder, and starts the save
// there; a save of the same file that runs or waits is shown instead, and an address that is not
// http or https saves nothing. The save itself uses the network, the files and the clock.
void SaveVideo(Window& window, Shell& shell, SaveList& saves, Network& network, Files& files, Clock& clock,
    const VideoToSave& video);
