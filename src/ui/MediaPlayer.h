#pragma once

#include "core/NetworkOverrides.h"
#include "core/Web.h"

#include <QStyle>
#include <QWidget>

#include <functional>

#include <optional>
#include <string>

class QAction;
class QLabel;
class QSlider;
class QToolButton;
struct mpv_handle;

struct PlayerOptions {
    std::string referrer; // sent with every media request
    std::string userAgent; // likewise
};

// The embedded media player on libmpv: a video picture with a control bar beneath it (play and
// pause, stop, seeking, position and duration, mute, volume). It is the only part of the program
// that talks to libmpv. Where the window platform has no OpenGL (offscreen), media are still
// loaded and played, without a picture.
class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    MediaPlayer(QWidget* parent, const PlayerOptions& options, const NetworkOverrides& overrides = {});
    ~MediaPlayer() override;
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Opens the media at `url` and plays it at once. Only http and https addresses are opened;
    // anything else, the empty text among them, leaves the player without media.
    void Open(const QString& url);
    // Opens the media's first address that opens, each with the media's referrer and user agent
    // in place of the player's own, and plays it at once from the media's start.
    void Open(const MediaRequest& media);
    // Stops playback and releases the media.
    void Close();

    // Offers `action` on the control bar, as a button named by its tooltip, and in the menu of
    // the picture, where nothing else offers it.
    void OfferAction(QAction* action, QStyle::StandardPixmap icon);

    // An mpv property as text, such as "idle-active" or "playlist/0/filename"; empty when unset.
    QString Property(const char* name) const;

    // What a double-click on the picture (toggle) and Esc (leave) ask of the window around the
    // player: to show the player alone on the whole screen, or to put it back.
    void OnFullScreenWanted(std::function<void(bool fullScreen)> handler);
    void SetFullScreen(bool fullScreen);
    bool FullScreen() const { return fullScreen_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Space toggles pause; Esc leaves the full screen.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void BuildControlBar();
    void HandleEvents();
    void ShowPosition(double seconds);
    void ShowDuration(double seconds);
    void ShowTimes();
    void ShowPlayState();
    void Command(std::initializer_list<const char*> arguments);
    void OpenNextCandidate();

    mpv_handle* mpv_;
    QWidget* picture_;
    QWidget* controlBar_;
    QToolButton* playPause_;
    QToolButton* stop_;
    QSlider* seek_;
    QLabel* time_;
    QToolButton* mute_;
    QSlider* volume_;
    double position_ = 0;
    double duration_ = 0;
    bool paused_ = false;
    bool idle_ = true;
    bool fullScreen_ = false;
    // The media being opened and the next of its addresses to try when one fails to open.
    MediaRequest candidates_;
    std::size_t nextCandidate_ = 0;
    std::function<void(bool)> fullScreenWanted_;
};
