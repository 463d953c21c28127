#pragma once

#include "comments/CommentPages.h"
#include "comments/CommentStore.h"
#include "core/Host.h"

// The host of the service's comment API.
inline const Text ReplyApiHost = "api.bilibili.com";

// The request for a page of comments on the video, the first unless told.
Text ReplyRequestAddress(const Text& videoId, int page = 1);
// The same request for the video whose page is at `address`.
Text CommentRequestFor(const Text& address);

// Fetches the first page of comments on the video whose page is at `address` and adds a row
// (floor, text) to the comment list and an entry to each array of `store` for every one; the
// store then knows where the list stands among the video's pages.
void LoadComments(Host& host, CommentStore& store, const Text& address);
// Fetches page `page` of the store's video and appends its comments that the list lacks, as
// the first page's are added.
CommentPage LoadCommentPage(Host& host, CommentStore& store, int page);
