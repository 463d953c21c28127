#pragma once

#include <string>

// The service's API, whose host answers both sections: the main site's details, files, signing
// and session, and the comments of either section.
inline const std::string ApiHost = "api.bilibili.com";
inline const std::string ApiSite = "https://" + ApiHost;
