#pragma once

#include "comments/CommentStore.h"
#include "core/Text.h"
#include "mainsite/MainSitePlay.h"
#include "mainsite/SignIn.h"

#include <optional>

// What the program keeps for the whole run.
struct GlobalState {
    CommentStore comments;
    // The direct video address of the last successful detail lookup.
    std::string CurrentPlayUrl; // UTF-8
    MainSiteState mainSite;
    // The video file of the main site's last Play that found one.
    std::optional<LastPlay> mainSiteFile;
    Account account;
};

// The program-wide state, usable between InitGlobalState and ReleaseGlobalState.
GlobalState& ProgramState();

void InitGlobalState();
void ReleaseGlobalState();
