#pragma once

#include "core/Page.h"
#include "core/Text.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// The last second of the year 9999 in the service's time zone (+08:00), the latest time that a
// date is written for.
inline constexpr std::int64_t LatestTime = 253'402'271'999;

// A time from the service, in Unix seconds, when it falls after 1970 and no later than
// LatestTime; 0, which stands for none, otherwise.
constexpr std::int64_t KnownTime(std::int64_t unixSeconds)
{
    return unixSeconds > 0 && unixSeconds <= LatestTime ? unixSeconds : 0;
}

// What is known of a comment beside its text, author and picture: what tells a page's repeats
// apart, and what an export gives.
struct CommentFacts {
    std::uint64_t id = 0; // the service's rpid; 0 when the answer gave none
    std::string floor; // what the row's first column shows, in the store's texts' encoding
    std::int64_t time = 0; // Unix seconds; 0 when the answer gave none
    std::int64_t likes = 0;
};

// Where the list stands among the video's pages of comments.
struct CommentPaging {
    CommentSource source = CommentSource::None;
    std::string videoId; // the short video's id as typed, or the main site's av number
    int nextPage = 1;
    bool complete = true; // no page is asked for any more
    bool waitsForSignIn = false; // complete for want of signing in
    std::optional<std::int64_t> total; // the service's count of the video's comments
    std::unordered_set<std::uint64_t> ids; // of the comments in the list
    std::optional<std::chrono::steady_clock::time_point> lastAsked;
    std::int64_t pausedUntil = 0; // Unix seconds: no page before then, the service asked so
    std::int64_t pause = 0; // seconds of the last pause, doubled by the next refusal
};

// The comments behind the rows of the comment list: entry k of each array belongs to row k.
struct CommentStore {
    TextArray CommentTexts;
    TextArray CommentAuthors;
    TextArray CommentAvatars;
    std::vector<CommentFacts> facts = {};
    // The texts are the main site's, in UTF-8, rather than in the local code page.
    bool inUtf8 = false;
    // Whether the selection of several rows was already warned of: it is warned of once, until
    // the selection is back to one row or none.
    bool warnedOfSeveralRows = false;
    CommentPaging paging = {};
};
