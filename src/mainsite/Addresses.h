#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The addresses of the main site's video pages that users paste, in ASCII; other bytes are
// never part of one.

// One part of one video, and where its playback starts.
struct VideoPage {
    std::string bvId; // as pasted; empty when the page names the video by its av number
    std::uint64_t avNumber = 0;
    int part = 1; // counted from 1
    double startSeconds = 0;

    bool operator==(const VideoPage&) const = default;
};

enum class PageKind {
    Video,
    ShortLink, // to be asked where it leads
    Unsupported, // series, films and courses
    Other, // not a page of the main site
};

struct PastedAddress {
    PageKind kind = PageKind::Other;
    VideoPage video; // for a video
    std::string shortLink; // for a short link: its https address
};

// What the text pasted into the address box is, white space around it aside.
PastedAddress ReadPastedAddress(std::string_view pasted);

// The main-site page that a text in UTF-8 names, as a share text names it among other words:
// the whole text when it is an address or an id, else its first word that is an address, a short
// link or a BV id (an av number counts only as the whole text, for "av" and digits occur in
// words). Words are the runs of visible ASCII. Kind Other when there is none.
PastedAddress FindPastedAddress(std::string_view text);

// Whether a page of `host` may be followed to: the main site and its short-link hosts.
bool IsServiceHost(std::string_view host);
// Whether `host` is the main site itself (bilibili.com and its subdomains), the only hosts that
// are sent the program's cookies.
bool IsMainSiteHost(std::string_view host);

// The host of an http or https address, in lowercase; empty for anything else.
std::string HostOf(std::string_view address);

// Whether `address` is on a peer node of the service's delivery network: often slow or
// unreachable.
bool IsPeerNode(std::string_view address);
// The addresses with the peer nodes last, each group in the service's order.
std::vector<std::string> PeerNodesLast(std::vector<std::string> addresses);
