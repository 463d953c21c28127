#pragma once

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Merging.h"
#include "core/Network.h"
#include "core/Saves.h"
#include "core/Shell.h"
#include "core/Window.h"
#include "downloads/FileNames.h"

#include <functional>
#include <optional>
#include <string>

// A stream's address, with a fresh one of the same stream once this one has expired, if there is
// a way to ask.
struct StreamAddress {
    std::string address; // UTF-8
    std::function<std::optional<std::string>()> freshAddress;
};

// What a video served as separate picture and sound streams adds to its picture's address.
struct SeparateStreams {
    std::optional<StreamAddress> sound; // none: a silent video
    double durationSeconds = 0; // as the play-address answer says
};

// A video file to save, with what its server wants to be sent.
struct VideoToSave {
    std::string address; // UTF-8: the file, or the picture of separate streams
    std::string referrer;
    std::string userAgent;
    FileNaming naming;
    // A fresh address of the same file once this one has expired, if there is a way to ask.
    std::function<std::optional<std::string>()> freshAddress;
    std::optional<SeparateStreams> streams; // none: one file
};

// Asks where to save the video, proposing a name in the user's video folder, and starts the save
// there: the file as it is, or separate streams side by side and then merged into one MP4. A save
// of the same file that runs or waits is shown instead, and an address that is not http or https
// saves nothing. The save itself uses the network, the files, the clock and the merger.
void SaveVideo(Window& window, Shell& shell, SaveList& saves, Network& network, Files& files, Clock& clock,
    Merger& merger, const VideoToSave& video);

// Saves the sound of a video of separate streams alone, as an .m4a file, asking and proposing as
// SaveVideo does; nothing for a video of one file or without sound.
void SaveAudio(Window& window, Shell& shell, SaveList& saves, Network& network, Files& files, Clock& clock,
    Merger& merger, const VideoToSave& video);
