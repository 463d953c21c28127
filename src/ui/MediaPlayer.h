#pragma once

#include "core/NetworkOverrides.h"
#include "core/Streams.h"
#include "core/Web.h"

#include <QStyle>
#include <QWidget>

#include <functional>

#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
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
    // in place of the player's own, and plays it at once from the media's start. With sound
    // addresses, each picture address plays as one with the sound address of its place (the
    // last, where there are fewer of those).
    void Open(const MediaRequest& media);
    // Stops playback and releases the media.
    void Close();

    // Offers `action` on the control bar, as a button named by its tooltip, and in the menu of
    // the picture, after the actions offered before it.
    void OfferAction(QAction* action, QStyle::StandardPixmap icon);

    // The 清晰度 menu, on the control bar and in the picture's menu, and the name of what plays
    // beside it; a menu without qualities hides them.
    void ShowQualities(const QualityMenu& menu);
    // Whether the 清晰度 menu may be opened: not while a choice would be dropped.
    void EnableQualities(bool enabled);
    // Where an entry chosen in the 清晰度 menu goes: what plays, with that entry changed.
    void OnQualityChosen(std::function<void(StreamChoice)> handler);
    // Where a media that had started playing and then ended with an error goes (its address
    // expired, say), once for each media, with the seconds it had reached; a media that never
    // started gives way to its next address instead.
    void OnMediaExpired(std::function<void(double seconds)> handler);
    // Seconds into the media; 0 without media.
    double Position() const;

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
    void LoadFile(const std::string& url, const std::vector<std::pair<std::string, std::string>>& options);
    void BuildQualityMenu(const QualityMenu& menu);
    void MediaFailed();
    void MediaExpired();

    mpv_handle* mpv_;
    QWidget* picture_;
    QWidget* controlBar_;
    QToolButton* playPause_;
    QToolButton* stop_;
    QSlider* seek_;
    QLabel* time_;
    QToolButton* mute_;
    QSlider* volume_;
    QToolButton* qualityButton_;
    QLabel* qualityName_;
    QMenu* qualities_;
    // The picture's menu: the actions offered, then the 清晰度 menu.
    QMenu* pictureMenu_;
    double position_ = 0;
    double duration_ = 0;
    bool paused_ = false;
    bool idle_ = true;
    bool fullScreen_ = false;
    // The media being opened and the next of its addresses to try when one fails to open.
    MediaRequest candidates_;
    std::size_t nextCandidate_ = 0;
    // Whether the media being played has started playing, and whether its expiry was told.
    bool started_ = false;
    bool expiryTold_ = false;
    // The last position the media reported, kept once it reports none (as it ends).
    double reached_ = 0;
    std::function<void(bool)> fullScreenWanted_;
    std::function<void(StreamChoice)> qualityChosen_;
    std::function<void(double)> mediaExpired_;
};
