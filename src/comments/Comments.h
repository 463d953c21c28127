#pragma once

#include "comments/CommentStore.h"
#include "core/Host.h"

// The host of the service's comment API.
inline const Text ReplyApiHost = "api.bilibili.com";

// The request for the first page of comments on the video, oldest first.
Text ReplyRequestAddress(const Text& videoId);
// The same request for the video whose page is at `address`.
Text CommentRequestFor(const Text& address);

// Fetches the first page of comments on the video whose page is at `address` and adds a row
// (floor, text) to the comment list and an entry to each array of `store` for every one.
void LoadComments(Host& host, CommentStore& store, const Text& address);

// Warns when more than one comment row is selected, once for a selection that goes on growing;
// with exactly one, shows its author and its text with real line breaks beside the row.
void OnCommentSelection(Host& host, CommentStore& store);
