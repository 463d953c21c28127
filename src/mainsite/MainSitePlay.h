#pragma once

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Network.h"
#include "core/Page.h"
#include "core/Streams.h"
#include "mainsite/Addresses.h"
#include "mainsite/Asking.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The requests of a main-site Play, in UTF-8. The file's address is asked for as separate
// streams, of every quality up to `quality` (0: the best there is).
std::string VideoDetailsRequest(const VideoPage& page);
std::string FileAddressRequest(const std::string& bvId, std::uint64_t cid, const Identity& identity,
    std::int64_t now, bool signedIn = false, int quality = 0);
std::string MainSiteCommentRequest(std::uint64_t avNumber, int page = 1);

// The video file that a Play found, with what every fetch of it must send, and the video and part
// it belongs to: what a save of it needs.
struct LastPlay {
    MediaRequest media; // what the player opened
    std::string bvId;
    std::uint64_t cid = 0;
    std::string title;
    int part = 0; // of a video of several parts, else 0
    // When the service serves the video as separate picture and sound streams: all of them, and
    // those chosen to play.
    std::optional<DashStreams> streams = std::nullopt;
    std::optional<ChosenStreams> chosen = std::nullopt;
};

// What the page shows once `choice` is made among the streams of `play`, the player starting at
// `startSeconds`: 下载地址框, its hint, the sound's address, the 清晰度 menu and the media; `play`
// then holds the streams chosen. A play of one file shows the same as before, at that second.
FoundPage ChooseStreamsOf(LastPlay& play, const StreamChoice& choice, bool signedIn, double startSeconds);

// The play-address answer for the part that `before` played, asked for afresh (its addresses
// expire), with the streams chosen by `choice`: nothing when the service refuses or gives no
// address. Touches no state, so that a save may ask it from a thread of its own.
std::optional<LastPlay> AskFileAgain(Network& network, Clock& clock, const Identity& identity,
    const Session& session, const LastPlay& before, const StreamChoice& choice);

// The file of a part asked for afresh (its addresses expire): the address the box would show;
// nothing when the service refuses or gives none. Touches no state, so that a save may ask it
// from a thread of its own.
std::optional<std::string> FreshFileAddress(Network& network, Clock& clock, const Identity& identity,
    const Session& session, const std::string& bvId, std::uint64_t cid);

struct MainSitePlay {
    FoundPage page = {};
    std::optional<LastPlay> file = std::nullopt; // when the Play found the video's file
};

// Plays the main-site video page `page` (ReachVideoPage finds it) as the short-video Play plays its
// pages: the details, the file's address, the cover and the first page of comments, and the one
// message when the service refuses or cannot be reached, the first that the Play came to.
// Among separate streams it plays the best that `wanted` allows.
MainSitePlay PlayVideoPage(Network& network, Clock& clock, Files& files, MainSiteState& site,
    const VideoPage& page, const StreamChoice& wanted = {});

// Page `page` of the comments on the video of av number `videoId`, as the list keeps it.
CommentsFound LoadMainSiteCommentPage(
    Network& network, const MainSiteState& site, std::string_view videoId, int page);
