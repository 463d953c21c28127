#pragma once

#include "core/Clock.h"
#include "core/Network.h"
#include "core/Page.h"
#include "core/ServiceHosts.h"

#include <cstdint>
#include <string>
#include <unordered_set>

// The request for a page of comments on the video, the first unless told.
std::string ReplyRequestAddress(const std::string& videoId, int page = 1);
// The same request for the video whose page is at `address`.
std::string CommentRequestFor(const std::string& address);

// The first page of comments on the video whose page is at `address`, every reply of it, and
// where its later pages are to be asked.
FirstComments LoadComments(Network& network, Clock& clock, const std::string& address);
// Page `page` of the comments on the video `videoId`, less the comments whose ids are `listed`
// already: the service's pages move while people write and repeat earlier ones past the end.
CommentsFound LoadCommentPage(
    Network& network, const std::string& videoId, int page, const std::unordered_set<std::uint64_t>& listed);
