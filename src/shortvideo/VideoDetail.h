#pragma once

#include "core/Network.h"
#include "core/Page.h"

#include <string>

// The service's short-video site, its page addresses and the host of its detail API.
inline const std::string VideoPageSite = "https://vc.bilibili.com/";
inline const std::string VideoPagePrefix = VideoPageSite + "video/";
inline const std::string DetailApiHost = "api.vc.bilibili.com";

// The video id in a page address: the address with every occurrence of the page prefix cut out.
std::string VideoIdOf(const std::string& address);

std::string DetailRequestAddress(const std::string& videoId);

// What the detail API tells of the video on the page at `address`: its details, the direct
// address of its file and its cover, or, when the service answers anything but success, only
// the error message.
FoundPage LookUpVideoDetail(Network& network, const std::string& address);
