#pragma once

#include "core/Streams.h"
#include "core/Text.h"
#include "core/Web.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a Play of either section finds of a video page, and what it has to tell: values that the
// window is then shown from, in one place. Texts are in UTF-8.

struct Comment {
    std::string author = {};
    std::string text = {}; // as the service wrote it, line breaks and all
    std::string avatar = {}; // the address of the author's picture
    std::uint64_t id = 0; // the service's rpid; 0 when the answer gave none
    std::int64_t time = 0; // Unix seconds; 0 when the answer gave none
    std::int64_t likes = 0;
    bool pinned = false;
    // The row's first column as the service numbers the comment; none: the row's position,
    // counted from 1, with " 置顶" after it for the pinned comment.
    std::optional<std::string> floor = std::nullopt;
};

// What a page of a video's comments came to.
enum class CommentOutcome {
    Comments, // replies came
    NoReplies, // the list goes no further
    PastTheEnd, // the service's deepest page was passed (-400)
    NeedsSignIn, // a page of zeros: without signing in the service gives the first page only
    Closed, // the video's comments are closed (12002)
    TooManyRequests, // HTTP 412, or -352, -412, -799
    Failed, // the network, another HTTP status, or another code
};

// A page of a video's comments, as the service gave it.
struct CommentsFound {
    CommentOutcome outcome = CommentOutcome::Failed;
    std::vector<Comment> comments = {}; // to be listed, whatever the outcome
    std::optional<std::int64_t> total = std::nullopt; // the service's count of the video's comments
    std::optional<std::int64_t> retryAfter = std::nullopt; // seconds, from the answer's Retry-After
};

enum class CommentSource {
    None,
    ShortVideo,
    MainSite,
};

// A moment on both of the clock's measures.
struct Moment {
    std::int64_t unixTime = 0;
    std::chrono::steady_clock::time_point steady = {};
};

// The first page of comments that a Play asked for, and where the later pages are to be asked.
struct FirstComments {
    CommentSource source = CommentSource::None;
    std::string videoId = {}; // the short video's id as typed, or the main site's av number
    // The list keeps the texts in UTF-8, else in the local code page as the short-video section
    // always has.
    bool keptInUtf8 = true;
    CommentsFound page = {};
    Moment answered = {}; // a pause that it asks for counts from then, and so do the next pages
};

// The captions of the details, as the window shows them.
struct PageDetails {
    std::string publisher = {}; // "发布者：…"
    std::string uploaded = {}; // "上传时间：…"
    std::string views = {}; // "播放量：…"
    std::string description = {};
};

// What a Play found: what it found is shown, each control that it has no value for left as it is.
struct FoundPage {
    std::optional<PageDetails> details = std::nullopt;
    std::optional<std::string> fileAddress = std::nullopt; // for 下载地址框; empty: the box emptied
    // 下载地址框's tooltip, which quality and codec its address is; empty: none.
    std::optional<std::string> fileHint = std::nullopt;
    // The separate sound stream's address, which 复制音频地址 copies; empty: none offered.
    std::optional<std::string> audioAddress = std::nullopt;
    std::optional<QualityMenu> qualities = std::nullopt; // the player's 清晰度 menu; no qualities: no menu
    MediaRequest media = {}; // what the player opens, when it holds an address
    std::optional<Bytes> cover = std::nullopt; // empty bytes: the cover box without a picture
    std::optional<FirstComments> comments = std::nullopt;
    std::optional<Utf8> message = std::nullopt; // the one message of the Play, an error
};
