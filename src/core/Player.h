#pragma once

#include "core/Control.h"
#include "core/Streams.h"
#include "core/Web.h"

#include <string>

// The window's player. Each operation may return before it is carried out.
class Player {
public:
    virtual ~Player() = default;

    // Stops playback and releases the media.
    virtual void ClosePlayer(Control player) = 0;
    // Opens the media at `url`, in UTF-8, and starts playing it; the empty text gives no media.
    virtual void WritePlayerUrl(Control player, const std::string& url) = 0;
    // Opens the first of the media's addresses that opens, sending its header fields with every
    // request, and starts playing it at its start; no addresses give no media.
    virtual void WritePlayerMedia(Control player, const MediaRequest& media) = 0;
    // The 清晰度 menu of what plays, on the player's bar and in its picture's menu, and the
    // quality's name on the bar; a menu without qualities hides all three.
    virtual void ShowQualities(Control player, const QualityMenu& menu) = 0;
    // Seconds into the media that plays; 0 without media. Returns once read.
    virtual double ReadPlayerPosition(Control player) = 0;
};
