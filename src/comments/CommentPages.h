#pragma once

#include "comments/CommentStore.h"
#include "core/Host.h"

#include <cstdint>
#include <functional>
#include <optional>

// What one page of a video's comments brought.
struct CommentPage {
    enum class Outcome {
        Comments, // replies came; `added` of them were new to the list
        NoReplies, // the list goes no further
        PastTheEnd, // the service's deepest page was passed (-400)
        NeedsSignIn, // a page of zeros: without signing in the service gives the first page only
        Closed, // the video's comments are closed (12002)
        TooManyRequests, // HTTP 412, or -352, -412, -799
        Failed, // the network, another HTTP status, or another code
    };
    Outcome outcome = Outcome::Failed;
    int added = 0;
    std::optional<std::int64_t> total = std::nullopt; // data.page.count
    std::optional<std::int64_t> retryAfter = std::nullopt; // seconds, from the answer's Retry-After
};

// Asks for page `page` of the list's video and appends the comments of it that the list does not
// hold yet: a row for each, and an entry to each array of the store.
using CommentPageAsker = std::function<CommentPage(int page)>;

// Where the list stands after the first page, which a Play asked for: the status line below it,
// and whether further pages may be asked for.
void FollowFirstPage(Host& host, CommentStore& store, const CommentPage& first);

// Asks for the next page when there may be one, one page at a time, no sooner than a second after
// the one before, and not before a pause that the service asked for has passed; says below the
// list where it stands.
void LoadNextPage(Host& host, CommentStore& store, const CommentPageAsker& ask);

// A list that ended for want of signing in goes on from the page where it ended: for once the
// user has signed in.
void GoOnAfterSignIn(CommentStore& store);

// Whether the service's answer says that the page holds nothing because the visitor has not
// signed in: code 0, and a page of zeros without replies.
bool IsPageOfZeros(std::optional<std::int64_t> pageNumber, std::optional<std::int64_t> count, int replies);
