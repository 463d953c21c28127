#pragma once

#include "core/Host.h"
#include "core/Text.h"

// The service's short-video site, its page addresses and the host of its detail API.
inline const Text VideoPageSite = "https://vc.bilibili.com/";
inline const Text VideoPagePrefix = VideoPageSite + "video/";
inline const Text DetailApiHost = "api.vc.bilibili.com";

// The video id in a page address: the address with every occurrence of the page prefix cut out.
Text VideoIdOf(const Text& address);

Text DetailRequestAddress(const Text& videoId);

// Asks the detail API about the video on the page at `address` and fills the window: the direct
// address (also kept in `currentPlayUrl`), the cover, publisher, upload time, play count and
// description. When the service answers anything but success, one error message is shown and
// the window and `currentPlayUrl` stay as they were.
void LookUpVideoDetail(Host& host, Text& currentPlayUrl, const Text& address);
