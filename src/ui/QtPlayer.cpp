/*
 * Turns player operations into work on the window's thread: writes are handed to Later and report
 * nothing back, while reading the position goes through Now, which returns the answer. Each looks
 * its control up only when the work runs, and a lookup that yields no MediaPlayer makes a write do
 * nothing.
 */
#include "ui/QtPlayer.h"

#include "ui/MainWindow.h"
#include "ui/MediaPlayer.h"
#include "ui/QtText.h"

QtPlayer::QtPlayer(MainWindow& window, Cancellation& cancellation)
    : window_(window)
    , thread_(cancellation)
{
}

void QtPlayer::ClosePlayer(Control player)
{
    thread_.Later([=, this] {
        if (auto* media = window_.ControlAs<MediaPlayer>(player))
            media->Close();
    });
}

void QtPlayer::WritePlayerMedia(Control player, const MediaRequest& media)
{
    // The capture holds a copy of `media`, so the caller's request need not outlive this call.
    thread_.Later([=, this] {
        if (auto* widget = window_.ControlAs<MediaPlayer>(player))
            widget->Open(media);
    });
}

void QtPlayer::WritePlayerUrl(Control player, const std::string& url)
{
    thread_.Later([=, this] {
        if (auto* media = window_.ControlAs<MediaPlayer>(player))
            media->Open(QStringFromUtf8(url));
    });
}

void QtPlayer::ShowQualities(Control player, const QualityMenu& menu)
{
    thread_.Later([=, this] {
        if (auto* media = window_.ControlAs<MediaPlayer>(player))
            media->ShowQualities(menu);
    });
}

double QtPlayer::ReadPlayerPosition(Control player)
{
    return thread_.Now([=, this] {
        const auto* media = window_.ControlAs<MediaPlayer>(player);
        // Without a player the answer is 0, the same as for a player without media.
        return media ? media->Position() : 0.0;
    });
}
