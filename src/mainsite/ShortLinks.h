#pragma once

#include "core/Network.h"
#include "mainsite/Addresses.h"
#include "mainsite/Identity.h"

#include <optional>

// The video page that a pasted address names, or the message that says why it names none.
struct VideoReached {
    std::optional<VideoPage> page;
    std::optional<Utf8> message;
};

// The video page of `pasted`. A short link is asked where it leads, redirect by redirect, and
// followed to the service's own hosts only; series, films and courses are refused without a
// request.
VideoReached ReachVideoPage(
    Network& network, const Identity& identity, const Session& session, const PastedAddress& pasted);

// The message for a page of a section that the program does not play.
extern const Utf8 SectionNotSupported;
