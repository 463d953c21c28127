#pragma once

#include "comments/CommentStore.h"
#include "core/Text.h"
#include "mainsite/MainSitePlay.h"
#include "mainsite/SignIn.h"

#include <optional>

// What the window shows of the main site's file, mainSiteFile, while it plays.
struct ShownFile {
    std::string audioAddress; // of the separate sound stream, which 复制音频地址 copies; empty: none
    // The media whose addresses expired while they played and were asked for afresh; those are
    // not asked for again.
    std::optional<MediaRequest> expired = std::nullopt;
};

// What the program keeps for the whole run.
struct GlobalState {
    CommentStore comments;
    // The direct video address of the last successful detail lookup.
    std::string CurrentPlayUrl; // UTF-8
    MainSiteState mainSite;
    // The video file of the main site's last Play that found one.
    std::optional<LastPlay> mainSiteFile;
    // What the window shows of that file; nothing from the start of every Play until a main-site
    // Play shows a file.
    std::optional<ShownFile> shownFile;
    Account account;
};

// The program-wide state, usable between InitGlobalState and ReleaseGlobalState.
GlobalState& ProgramState();

void InitGlobalState();
void ReleaseGlobalState();
