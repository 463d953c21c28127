#pragma once

#include "comments/CommentStore.h"
#include "core/Clock.h"
#include "core/Page.h"
#include "core/Window.h"

#include <cstdint>
#include <functional>
#include <optional>

// What one page of a video's comments brought to the list.
struct CommentPage {
    using Outcome = CommentOutcome;
    Outcome outcome = Outcome::Failed;
    int added = 0; // of its comments, new to the list
    std::optional<std::int64_t> total = std::nullopt; // data.page.count
    std::optional<std::int64_t> retryAfter = std::nullopt; // seconds, from the answer's Retry-After
};

// Asks for page `page` of the list's video and appends the comments of it that the list does not
// hold yet: a row for each, and an entry to each array of the store.
using CommentPageAsker = std::function<CommentPage(int page)>;

// Adds a row (floor, text on one line) and an entry to each array of the store, in the store's
// encoding, for each of the page's comments whose id the list does not hold yet (0, which stands
// for none, is never held); what the page brought to the list.
CommentPage AppendComments(Window& window, CommentStore& store, const CommentsFound& page);

// Where the list stands after the first page, which a Play asked for and which was `answered`
// then: the status line below it, and whether further pages may be asked for.
void FollowFirstPage(Window& window, CommentStore& store, const CommentPage& first, const Moment& answered);

// Asks for the next page when there may be one, one page at a time, no sooner than a second after
// the one before, and not before a pause that the service asked for has passed; says below the
// list where it stands.
void LoadNextPage(Window& window, Clock& clock, CommentStore& store, const CommentPageAsker& ask);

// A list that ended for want of signing in goes on from the page where it ended: for once the
// user has signed in.
void GoOnAfterSignIn(CommentStore& store);

// Whether the service's answer says that the page holds nothing because the visitor has not
// signed in: code 0, and a page of zeros without replies.
bool IsPageOfZeros(std::optional<std::int64_t> pageNumber, std::optional<std::int64_t> count, int replies);
