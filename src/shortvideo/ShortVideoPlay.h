#pragma once

#include "core/Clock.h"
#include "core/Network.h"
#include "core/Page.h"

#include <string>

// A Play of the short-video page at `address`, in two steps, each shown before the next begins,
// so that the comments wait for a message about the video to be closed.

// The first step: the video's details, file address and cover, or the message that the service
// refused.
FoundPage LookUpShortVideo(Network& network, const std::string& address);
// The second: the first page of the video's comments.
FoundPage FirstShortVideoComments(Network& network, Clock& clock, const std::string& address);
