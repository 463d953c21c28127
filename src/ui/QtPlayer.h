#pragma once

#include "core/Cancellation.h"
#include "core/Player.h"
#include "ui/WindowThread.h"

class MainWindow;

// The main window's player, on the window's thread, in the order of the window's operations.
class QtPlayer : public virtual Player {
public:
    QtPlayer(MainWindow& window, Cancellation& cancellation);

    void ClosePlayer(Control player) override;
    void WritePlayerUrl(Control player, const std::string& url) override;
    void WritePlayerMedia(Control player, const MediaRequest& media) override;
    void ShowQualities(Control player, const QualityMenu& menu) override;
    double ReadPlayerPosition(Control player) override;

private:
    MainWindow& window_;
    WindowThread thread_;
};
