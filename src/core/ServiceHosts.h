#pragma once

#include <string>

// The service's API, whose host answers both sections: the main site's details, files, signing
// and session, and the comments of either section.
inline const std::string ApiHost = "api.bilibili.com";
inline const std::string ApiSite = "https://" + ApiHost;
// The comments of a video of either section.
inline const std::string ReplyApi = ApiSite + "/x/v2/reply";
// The main site's own pages.
inline const std::string SiteOrigin = "https://www.bilibili.com";
