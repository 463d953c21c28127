#pragma once

#include "platform/Text.h"

// The program's fixed settings; nothing is configured at run time.

// Opened in the browser whenever the main window closes, and the hyperlink label's target.
inline const Text HomePageUrl = "https://clipscope.example.org/";

// The short-video site; the player names it as the page its media requests come from.
inline const Text VideoPageSite = "https://vc.bilibili.com/";

// A short-video page address is this prefix followed by the video's id.
inline const Text VideoPagePrefix = "https://vc.bilibili.com/video/";
