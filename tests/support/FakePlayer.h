#pragma once

#include "core/Player.h"

#include <string>
#include <vector>

// A player that remembers what it was told.
class FakePlayer : public virtual Player {
public:
    // Each call, as "close", "URL=<url>" or "media=<first address>".
    const std::vector<std::string>& PlayerCalls() const { return playerCalls_; }
    const std::vector<MediaRequest>& PlayerMedia() const { return playerMedia_; }
    // Each 清晰度 menu shown, in order.
    const std::vector<QualityMenu>& QualityMenus() const { return qualityMenus_; }
    // What ReadPlayerPosition answers.
    void PlayAt(double seconds) { position_ = seconds; }

    void ClosePlayer(Control) override { playerCalls_.push_back("close"); }
    void WritePlayerUrl(Control, const std::string& url) override { playerCalls_.push_back("URL=" + url); }
    void WritePlayerMedia(Control, const MediaRequest& media) override
    {
        playerMedia_.push_back(media);
        playerCalls_.push_back(
            "media=" + (media.addresses.empty() ? std::string() : media.addresses.front()));
    }
    void ShowQualities(Control, const QualityMenu& menu) override { qualityMenus_.push_back(menu); }
    double ReadPlayerPosition(Control) override { return position_; }

private:
    std::vector<std::string> playerCalls_;
    std::vector<MediaRequest> playerMedia_;
    std::vector<QualityMenu> qualityMenus_;
    double position_ = 0;
};
