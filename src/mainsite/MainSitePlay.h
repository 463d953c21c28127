#pragma once

#include "comments/CommentPages.h"

#include "comments/CommentStore.h"
#include "core/Host.h"
#include "mainsite/Addresses.h"
#include "mainsite/Identity.h"
#include "mainsite/Refusals.h"

#include <cstdint>
#include <optional>
#include <string>

// What the program keeps of the main site for the whole run.
struct MainSiteState {
    Identity identity;
    bool identityRead = false; // whether the identity file was read yet
    // The signed-in session as the Play or the comment page under way began; none signed out.
    Session session;
    Pauses pauses;
    // The video file of the last Play that found one, with what every fetch of it must send,
    // and the video and part it belongs to.
    MediaRequest media;
    std::string mediaBvId;
    std::uint64_t mediaCid = 0;
    std::string mediaTitle;
    int mediaPart = 0; // of a video of several parts, else 0
};

// The requests of a main-site Play, in UTF-8.
std::string VideoDetailsRequest(const VideoPage& page);
std::string FileAddressRequest(const std::string& bvId, std::uint64_t cid, const Identity& identity,
    std::int64_t now, bool signedIn = false);
std::string MainSiteCommentRequest(std::uint64_t avNumber, int page = 1);
extern const std::string DeviceIdRequest;
extern const std::string SigningKeyRequest;

// The file of a part asked for afresh (its addresses expire): the address the box would show;
// nothing when the service refuses or gives none. Touches no state, so that a save may ask it
// from a thread of its own.
std::optional<std::string> FreshFileAddress(
    Host& host, const Identity& identity, const Session& session, const std::string& bvId, std::uint64_t cid);

// Plays the main-site page at `pasted` as the short-video Play plays its pages: the player
// closed and the comments emptied first, then the details, the file's address, the cover and
// the first page of comments, each in the control the short-video Play writes it to, and one
// message when the service refuses or cannot be reached. A short link is followed first, to
// the service's own hosts only; series, films and courses are refused without a request.
void PlayMainSitePage(Host& host, MainSiteState& site, CommentStore& comments, const PastedAddress& pasted);

// Asks for page `page` of the comments on the video of the store and appends those that the
// list lacks, their first column going on counting positions.
CommentPage LoadMainSiteCommentPage(Host& host, const MainSiteState& site, CommentStore& comments, int page);
