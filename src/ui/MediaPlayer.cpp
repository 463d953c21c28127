/*
 * Plays media with libmpv inside a widget that has its own control bar. Presses and slider moves
 * become asynchronous commands, and the icons, times and sliders follow the property changes that
 * libmpv reports back: its wake-up leads to HandleEvents, which empties the event queue and calls
 * the Show methods. A MediaRequest is kept as a list of candidate addresses; an error before
 * playback has started moves on to the next one, while one after it is reported, at most once for
 * each opened media, as expired. When libmpv cannot be started, mpv_ is null and what would reach
 * it does nothing.
 */
#include "ui/MediaPlayer.h"

#include "core/Trace.h"
#include "ui/OnItsThread.h"
#include "ui/VideoSurface.h"

#include <mpv/client.h>

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

constexpr int ControlBarHeight = 28;

// Tags handed to mpv_observe_property, which come back as reply_userdata and tell HandleEvents
// which property changed.
enum ObservedProperty : uint64_t { Position = 1, Duration, Paused, Muted, Volume, Idle };

// Qt's offscreen and minimal platforms draw on no screen, so under them the player goes without an
// OpenGL surface and without video output.
bool HasOpenGl()
{
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// Lets only http and https addresses with a host through, since libmpv would also open local paths
// and protocols of its own, such as edl. Strict parsing makes a malformed address invalid instead
// of mending it.
bool IsWebAddress(const QString& url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() && (scheme == "http" || scheme == "https");
}

QString ClockText(double seconds)
{
    // Fractions are cut and anything not above zero counts as 0. 75.9 becomes 1:15; there are no
    // hours, so 3725 becomes 62:05.
    const int whole = seconds > 0 ? static_cast<int>(seconds) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QWidget* MakePicture(QWidget* parent, mpv_handle* mpv, bool withOpenGl)
{
    // The surface draws what this libmpv handle decodes; without OpenGL a plain black widget takes
    // its place, which needs no handle.
    if (withOpenGl)
        return new VideoSurface(parent, mpv);
    auto* blank = new QWidget(parent);
    blank->setAutoFillBackground(true);
    QPalette palette = blank->palette();
    palette.setColor(QPalette::Window, Qt::black);
    blank->setPalette(palette);
    return blank;
}

void SetOption(mpv_handle* mpv, const char* name, const std::string& value)
{
    mpv_set_option_string(mpv, name, value.c_str());
}

mpv_handle* MakeMpv(const PlayerOptions& options, const NetworkOverrides& overrides, bool withOpenGl)
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = mpv_create();
    if (mpv == nullptr)
        return nullptr;
    // The options up to mpv_initialize must be set before it, as some of them, config among them,
    // count only at the start. The first ones keep the configuration, scripts and key bindings of
    // a user's own mpv out of this player.
    SetOption(mpv, "config", "no");
    SetOption(mpv, "load-scripts", "no");
    SetOption(mpv, "terminal", "no");
    SetOption(mpv, "input-default-bindings", "no");
    SetOption(mpv, "input-vo-keyboard", "no");
    SetOption(mpv, "osc", "no");
    // The libmpv output leaves the drawing to the program's own surface; null throws the pictures
    // away.
    SetOption(mpv, "vo", withOpenGl ? "libmpv" : "null");
    // With idle on, libmpv stays alive without a media, before the first and after each. With
    // keep-open off, a media that ends gives way to that idle state, on which HandleEvents sets
    // the times back to zero.
    SetOption(mpv, "idle", "yes");
    SetOption(mpv, "keep-open", "no");
    // On a machine without a sound device the media then plays silently rather than without its
    // sound track being opened.
    SetOption(mpv, "audio-fallback-to-null", "yes");
    SetOption(mpv, "ytdl", "no");
    SetOption(mpv, "tls-verify", "yes");
    if (overrides.caFile)
        SetOption(mpv, "tls-ca-file", *overrides.caFile);
    SetOption(mpv, "referrer", options.referrer);
    SetOption(mpv, "user-agent", options.userAgent);
    // The same level as the volume slider's starting value in BuildControlBar.
    SetOption(mpv, "volume", "50");
    SetOption(mpv, "mute", "no");
    SetOption(mpv, "speed", "1");
    // Decoding runs on the processor (libmpv's default), so the hardware interops' probe at
    // start, whose misses (no libcuda, say) libmpv prints on stderr itself, only tells the
    // maintainer what the machine offers: it runs when the player's trace is asked for.
    SetOption(mpv, "gpu-hwdec-interop", Tracing(TraceArea::Player) ? "auto" : "no");
    if (mpv_initialize(mpv) < 0) {
        Trace(TraceArea::Player, "libmpv could not be started");
        mpv_terminate_destroy(mpv);
        return nullptr;
    }
    // The warnings tell of addresses refused while playing (see Refused), besides the trace.
    mpv_request_log_messages(mpv, "warn");
    // libmpv also reports the value a property has at the time of observing, so the bar gets its
    // first state by the same way as the later ones.
    mpv_observe_property(mpv, Position, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, Paused, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, Muted, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv, Idle, "idle-active", MPV_FORMAT_FLAG);
    return mpv;
}

// libmpv's warnings and errors, and why a media could not be played.
void TraceProblem(const mpv_event& event)
{
    if (!Tracing(TraceArea::Player))
        return;
    if (event.event_id == MPV_EVENT_LOG_MESSAGE) {
        const auto* log = static_cast<const mpv_event_log_message*>(event.data);
        Trace(TraceArea::Player, std::string(log->prefix) + ": " + log->text);
    } else if (event.event_id == MPV_EVENT_END_FILE) {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            Trace(TraceArea::Player,
                std::string("the media could not be played: ") + mpv_error_string(end->error));
    }
}

// Whether libmpv tells that the service refused a request for the media, as it does once the
// media's addresses have expired. A refused request after a seek ends nothing: libavformat reads
// on from the connection it had, so that its warning alone tells of it.
bool Refused(const mpv_event& event)
{
    if (event.event_id != MPV_EVENT_LOG_MESSAGE)
        return false;
    const auto* log = static_cast<const mpv_event_log_message*>(event.data);
    return std::string_view(log->text).find("HTTP error 403") != std::string_view::npos;
}

// An EDL part that stands for itself whatever it holds (the service's addresses hold commas).
std::string Quoted(const std::string& value)
{
    // The number counts bytes, as size() does: a,b;c becomes %5%a,b;c, and the comma and semicolon
    // inside no longer end the part.
    return "%" + std::to_string(value.size()) + "%" + value;
}

// One media of the picture's stream and the sound's, played as one.
std::string Joined(const std::string& picture, const std::string& sound)
{
    // new_stream opens a track list of its own, so that the second address plays beside the first
    // and not after it. The picture p and the sound s give this header, %1%p, a semicolon, the
    // header again and %1%s.
    const std::string stream = "!new_stream;!no_clip;!no_chapters;";
    return "edl://" + stream + Quoted(picture) + ";" + stream + Quoted(sound);
}

// The proxy that the usual variable names for addresses of `address`'s scheme; libavformat reads
// http_proxy and no_proxy itself, for every scheme, but not https_proxy.
std::string HttpsProxyFor(const std::string& address)
{
    // rfind from position 0 tests the beginning only.
    if (address.rfind("https:", 0) != 0)
        return {};
    // The lower-case name comes first, and a variable that is set but empty counts as not set.
    for (const char* name : {"https_proxy", "HTTPS_PROXY"})
        if (const char* proxy = std::getenv(name); proxy && *proxy)
            return proxy;
    return {};
}

using FileOptions = std::vector<std::pair<std::string, std::string>>;

// The options of every media address: the proxy of its scheme, if any.
FileOptions AddressOptions(const std::string& address)
{
    FileOptions options;
    if (std::string proxy = HttpsProxyFor(address); !proxy.empty())
        options.emplace_back("http-proxy", std::move(proxy));
    return options;
}

// What each request for one media address sends, and where its playback starts.
FileOptions MediaOptions(const MediaRequest& media, const std::string& address)
{
    FileOptions options {
        {"referrer", media.referrer},
        {"user-agent", media.userAgent},
        {"start", std::to_string(media.startSeconds)},
    };
    std::ranges::move(AddressOptions(address), std::back_inserter(options));
    return options;
}

mpv_node TextNode(const std::string& text)
{
    // The node only borrows the string's buffer, so `text` must live, unchanged, until the command
    // has been sent; a temporary must not be passed. The cast merely suits the C structure.
    mpv_node node {};
    node.format = MPV_FORMAT_STRING;
    node.u.string = const_cast<char*>(text.c_str());
    return node;
}

// A map node over `keys` and `values`, which it points into.
mpv_node MapNode(mpv_node_list& list, std::vector<char*>& keys, std::vector<mpv_node>& values)
{
    // The two lists must be equally long, as one count serves both. They and `list` must outlive
    // the use of the node and must not grow meanwhile.
    list.num = static_cast<int>(values.size());
    list.keys = keys.data();
    list.values = values.data();
    mpv_node node {};
    node.format = MPV_FORMAT_NODE_MAP;
    node.u.list = &list;
    return node;
}

// A part of the control bar, named by its tooltip for screen readers too; the focus stays on the
// player, so that Space reaches it.
template <class Part> Part* NamedPart(Part* part, const QString& name)
{
    part->setToolTip(name);
    part->setAccessibleName(name);
    part->setFocusPolicy(Qt::NoFocus);
    return part;
}

QToolButton* MakeButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& name)
{
    auto* button = NamedPart(new QToolButton(parent), name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

QString CodecEntryText(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::Avc: return QStringLiteral("AVC");
    case VideoCodec::Hevc: return QString::fromUtf8("HEVC（文件更小）");
    case VideoCodec::Av1: return QString::fromUtf8("AV1（文件更小）");
    }
    return {};
}

// A checkable entry of one of the 清晰度 menu's exclusive groups.
QAction* AddChoice(QMenu& menu, QActionGroup& group, const QString& text, bool checked)
{
    QAction* entry = menu.addAction(text);
    entry->setCheckable(true);
    // setChecked sends no triggered signal, so marking the current entry while the menu is built
    // chooses nothing.
    entry->setChecked(checked);
    group.addAction(entry);
    return entry;
}

} // namespace

MediaPlayer::MediaPlayer(QWidget* parent, const PlayerOptions& options, const NetworkOverrides& overrides)
    : QWidget(parent)
{
    const bool withOpenGl = HasOpenGl();
    mpv_ = MakeMpv(options, overrides, withOpenGl);
    // If libmpv did not start, the black widget is used even where OpenGL is there, because the
    // surface needs a player to draw for.
    picture_ = MakePicture(this, mpv_, withOpenGl && mpv_ != nullptr);
    BuildControlBar();
    // Comes last, since HandleEvents touches the bar and the picture. libmpv calls this from
    // threads of its own, where its client functions must not be used, so HandleEvents cannot be
    // the callback itself.
    if (mpv_)
        mpv_set_wakeup_callback(mpv_, CallOnItsThread<MediaPlayer, &MediaPlayer::HandleEvents>, this);
}

// libmpv aborts unless it goes in this order: no more wake-ups, then the renderer, then the player.
MediaPlayer::~MediaPlayer()
{
    if (mpv_)
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    // Deleted by hand: as a child it would otherwise go only after this body has run, when the
    // player it draws for is already destroyed.
    delete picture_;
    if (mpv_)
        mpv_terminate_destroy(mpv_);
}

void MediaPlayer::BuildControlBar()
{
    controlBar_ = new QWidget(this);
    auto* row = new QHBoxLayout(controlBar_);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);

    playPause_ = MakeButton(controlBar_, QStyle::SP_MediaPlay, QString::fromUtf8("播放/暂停"));
    stop_ = MakeButton(controlBar_, QStyle::SP_MediaStop, QString::fromUtf8("停止"));
    seek_ = NamedPart(new QSlider(Qt::Horizontal, controlBar_), QString::fromUtf8("播放进度"));
    // An empty range leaves nothing to seek in until ShowDuration brings the media's length.
    seek_->setRange(0, 0);
    time_ = new QLabel(QStringLiteral("0:00 / 0:00"), controlBar_);
    time_->setAccessibleName(QString::fromUtf8("播放时间"));
    mute_ = MakeButton(controlBar_, QStyle::SP_MediaVolume, QString::fromUtf8("静音"));
    volume_ = NamedPart(new QSlider(Qt::Horizontal, controlBar_), QString::fromUtf8("音量"));
    volume_->setRange(0, 100);
    // Set before valueChanged is connected below, so it sends no command.
    volume_->setValue(50);
    volume_->setFixedWidth(60);

    qualityName_ = new QLabel(controlBar_);
    qualityName_->setAccessibleDescription(QString::fromUtf8("当前清晰度"));
    qualities_ = new QMenu(QString::fromUtf8("清晰度"), this);
    qualities_->setToolTipsVisible(true);
    qualityButton_ = NamedPart(new QToolButton(controlBar_), QString::fromUtf8("清晰度"));
    qualityButton_->setText(QString::fromUtf8("清晰度"));
    qualityButton_->setMenu(qualities_);
    qualityButton_->setPopupMode(QToolButton::InstantPopup);
    qualityButton_->setAutoRaise(true);

    for (QWidget* part : std::initializer_list<QWidget*> {
             playPause_, stop_, seek_, time_, qualityName_, qualityButton_, mute_, volume_})
        row->addWidget(part);
    // The seek slider takes the width the other parts leave.
    row->setStretchFactor(seek_, 1);

    connect(playPause_, &QToolButton::clicked, this, [this] { Command({"cycle", "pause"}); });
    connect(stop_, &QToolButton::clicked, this, [this] { Close(); });
    connect(mute_, &QToolButton::clicked, this, [this] { Command({"cycle", "mute"}); });
    // sliderMoved comes only while the user drags, so the positions that playback sets on the
    // slider never turn into seeks.
    connect(seek_, &QSlider::sliderMoved, this, [this](int seconds) {
        // Held in a local because Command takes bare pointers, which must stay valid until it
        // returns.
        const std::string target = std::to_string(seconds);
        Command({"seek", target.c_str(), "absolute"});
    });
    // valueChanged, unlike sliderMoved, also comes for the wheel and for clicks beside the knob.
    // HandleEvents therefore has to block it when it sets the slider itself.
    connect(volume_, &QSlider::valueChanged, this, [this](int level) {
        const std::string value = std::to_string(level);
        Command({"set", "volume", value.c_str()});
    });

    // One menu, kept: a screen reader finds the entries of a menu made anew at each showing
    // only the first time.
    pictureMenu_ = new QMenu(picture_);
    pictureMenu_->addMenu(qualities_);
    picture_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(picture_, &QWidget::customContextMenuRequested, pictureMenu_,
        [this](const QPoint& at) { pictureMenu_->exec(picture_->mapToGlobal(at)); });
    // Hides the parts that tell of qualities until a media brings some.
    ShowQualities({});
}

void MediaPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A player 360 high gives the picture 332 and puts the bar at 332, right below it.
    picture_->setGeometry(0, 0, width(), height() - ControlBarHeight);
    controlBar_->setGeometry(0, height() - ControlBarHeight, width(), ControlBarHeight);
}

void MediaPlayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Command({"cycle", "pause"});
        return;
    }
    // Escape counts only in full screen; otherwise it goes on to the base class, as other keys do,
    // and so to the parent.
    if (event->key() == Qt::Key_Escape && fullScreen_ && fullScreenWanted_) {
        fullScreenWanted_(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MediaPlayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The position is in the player's own coordinates, so a double click that comes up from the
    // control bar does not count.
    if (event->button() == Qt::LeftButton && picture_->geometry().contains(event->position().toPoint())
        && fullScreenWanted_) {
        // Only asks: fullScreen_ changes when the owner answers with SetFullScreen.
        fullScreenWanted_(!fullScreen_);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void MediaPlayer::OfferAction(QAction* action, QStyle::StandardPixmap icon)
{
    // The picture goes on the action: a button takes its default action's picture again
    // whenever the action changes (enabled, say).
    action->setIcon(style()->standardIcon(icon));
    auto* button = NamedPart(new QToolButton(controlBar_), action->toolTip());
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    auto* row = static_cast<QHBoxLayout*>(controlBar_->layout());
    // Each action goes right before the seek slider, so those offered one after another stand in
    // that order between the stop button and the slider.
    row->insertWidget(row->indexOf(seek_), button);
    // Likewise above the 清晰度 submenu, in the order offered.
    pictureMenu_->insertAction(qualities_->menuAction(), action);
}

void MediaPlayer::ShowQualities(const QualityMenu& menu)
{
    const bool shown = !menu.qualities.empty();
    qualityButton_->setVisible(shown);
    qualityName_->setVisible(shown);
    // A submenu is shown or hidden by way of the action that stands for it in the picture's menu.
    qualities_->menuAction()->setVisible(shown);
    qualityName_->setText(QString::fromStdString(menu.currentName));
    qualityName_->setAccessibleName(qualityName_->text());
    BuildQualityMenu(menu);
}

void MediaPlayer::EnableQualities(bool enabled)
{
    qualityButton_->setEnabled(enabled);
    qualities_->menuAction()->setEnabled(enabled);
}

void MediaPlayer::BuildQualityMenu(const QualityMenu& menu)
{
    qualities_->clear();
    // clear() removes the entries but not the groups, which are children of the menu and would
    // pile up with each new media.
    for (QActionGroup* group : qualities_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        delete group;
    // Makes the handler of an entry: it copies the choice that was current when the menu was built
    // and changes one part of it. With AVC current, a press on HEVC reports the same quality and
    // sound with the codec Hevc. qualityChosen_ is read at the press, so a handler set or taken
    // away after the building counts.
    const auto choose = [this, current = menu.current](auto change) {
        return [this, current, change] {
            StreamChoice choice = current;
            change(choice);
            if (qualityChosen_)
                qualityChosen_(choice);
        };
    };

    auto* qualities = new QActionGroup(qualities_);
    for (const QualityEntry& quality : menu.qualities) {
        QString text = QString::fromStdString(quality.name);
        // `unavailable` holds the reason, which goes into the entry's text and tooltip; any reason
        // at all disables the entry.
        if (!quality.unavailable.empty())
            text += QString::fromUtf8("（%1）").arg(QString::fromStdString(quality.unavailable));
        QAction* entry = AddChoice(*qualities_, *qualities, text, quality.quality == menu.current.quality);
        entry->setEnabled(quality.unavailable.empty());
        entry->setToolTip(QString::fromStdString(quality.unavailable));
        connect(entry, &QAction::triggered, this,
            choose([quality = quality.quality](StreamChoice& choice) { choice.quality = quality; }));
    }

    if (!menu.audio.empty())
        qualities_->addSection(QString::fromUtf8("音质"));
    // A group of its own for each of the three parts, so that checking a sound unchecks neither
    // the quality nor the codec.
    auto* sounds = new QActionGroup(qualities_);
    for (const AudioEntry& sound : menu.audio) {
        QAction* entry = AddChoice(
            *qualities_, *sounds, QString::fromStdString(sound.name), sound.id == menu.current.audio);
        connect(entry, &QAction::triggered, this,
            choose([id = sound.id](StreamChoice& choice) { choice.audio = id; }));
    }

    qualities_->addSection(QString::fromUtf8("编码"));
    auto* codecs = new QActionGroup(qualities_);
    for (const VideoCodec codec : {VideoCodec::Avc, VideoCodec::Hevc, VideoCodec::Av1}) {
        QAction* entry = AddChoice(*qualities_, *codecs, CodecEntryText(codec), codec == menu.current.codec);
        // All three codecs are listed; those the media does not come in are greyed out.
        entry->setEnabled(std::ranges::find(menu.codecs, codec) != menu.codecs.end());
        connect(entry, &QAction::triggered, this,
            choose([codec](StreamChoice& choice) { choice.codec = codec; }));
    }
}

void MediaPlayer::OnMediaExpired(std::function<void(double seconds)> handler)
{
    mediaExpired_ = std::move(handler);
}

void MediaPlayer::OnQualityChosen(std::function<void(StreamChoice)> handler)
{
    qualityChosen_ = std::move(handler);
}

void MediaPlayer::OnFullScreenWanted(std::function<void(bool fullScreen)> handler)
{
    fullScreenWanted_ = std::move(handler);
}

void MediaPlayer::SetFullScreen(bool fullScreen)
{
    // Keeps the state for the keys, the double click and the window's layout; the window itself
    // does the resizing.
    fullScreen_ = fullScreen;
}

void MediaPlayer::Command(std::initializer_list<const char*> arguments)
{
    if (!mpv_)
        return;
    std::vector<const char*> command(arguments);
    // libmpv finds the end of the arguments by a null pointer.
    command.push_back(nullptr);
    // Returns at once, having copied the arguments. No answer is awaited; what changes shows up as
    // property events.
    mpv_command_async(mpv_, 0, command.data());
}

// By named arguments, since the places of loadfile's arguments moved between libmpv's releases.
void MediaPlayer::LoadFile(const std::string& url, const FileOptions& options)
{
    if (!mpv_)
        return;
    std::vector<char*> optionKeys;
    std::vector<mpv_node> optionValues;
    for (const auto& [key, value] : options) {
        // Points into `options`, which the caller keeps alive for the length of this call.
        optionKeys.push_back(const_cast<char*>(key.c_str()));
        optionValues.push_back(TextNode(value));
    }
    mpv_node_list optionList {};
    // Named strings rather than literals in the calls below, because TextNode borrows their
    // buffers.
    const std::string name = "loadfile";
    const std::string flags = "replace";
    std::vector<char*> keys {const_cast<char*>("name"), const_cast<char*>("url"), const_cast<char*>("flags"),
        const_cast<char*>("options")};
    std::vector<mpv_node> values {
        TextNode(name), TextNode(url), TextNode(flags), MapNode(optionList, optionKeys, optionValues)};
    mpv_node_list commandList {};
    mpv_node command = MapNode(commandList, keys, values);
    // Reset before the command goes out, so that an error in the new media is not taken for one
    // after playback had started, nor reported with the old position.
    started_ = false;
    reached_ = 0;
    mpv_command_node_async(mpv_, 0, &command);
    // libmpv keeps the pause from one media to the next, so a new one would stand still if the
    // last had been paused.
    Command({"set", "pause", "no"});
}

void MediaPlayer::Open(const MediaRequest& media)
{
    candidates_ = media;
    nextCandidate_ = 0;
    expiryTold_ = false;
    OpenNextCandidate();
}

void MediaPlayer::MediaFailed()
{
    // Once playback has started, the address did work, so the error counts as expiry and the other
    // candidates are not tried. Before that the next one gets its turn; when none is left, nothing
    // more is done here.
    if (started_)
        MediaExpired();
    else if (nextCandidate_ < candidates_.addresses.size())
        OpenNextCandidate();
}

void MediaPlayer::MediaExpired()
{
    // The order of the tests matters: a refusal before playback started must not use up the one
    // report, as the next candidate may still play and expire later. The handler gets the last
    // position known.
    if (started_ && !std::exchange(expiryTold_, true) && mediaExpired_)
        mediaExpired_(reached_);
}

void MediaPlayer::OpenNextCandidate()
{
    const std::vector<std::string>& sounds = candidates_.audioAddresses;
    while (nextCandidate_ < candidates_.addresses.size()) {
        // Moved on before the attempt, so that a failure reported later continues with the address
        // after this one.
        const std::size_t index = nextCandidate_++;
        const std::string& picture = candidates_.addresses[index];
        // Sounds are paired with pictures by place, and the last one serves the pictures beyond
        // them: with three pictures and two sounds, index 2 takes sound 1. No sounds at all means
        // that the address is played alone.
        const std::string* sound = sounds.empty() ? nullptr : &sounds[std::min(index, sounds.size() - 1)];
        if (!IsWebAddress(QString::fromStdString(picture))
            || (sound && !IsWebAddress(QString::fromStdString(*sound))))
            continue;
        // The options are chosen by the picture's address, so its proxy serves the joined sound as
        // well.
        LoadFile(sound ? Joined(picture, *sound) : picture, MediaOptions(candidates_, picture));
        return;
    }
    // Reached only when no candidate is left that may be opened; whatever played before is stopped
    // too.
    Close();
}

void MediaPlayer::Open(const QString& url)
{
    // Without this, a failure of this address would go on to the candidates of the media opened
    // before.
    candidates_ = {};
    if (!IsWebAddress(url)) {
        // An empty address is simply a way to close the player, so it is not traced.
        if (!url.isEmpty() && Tracing(TraceArea::Player))
            Trace(TraceArea::Player, "not opened, not an http or https address: " + url.toStdString());
        Close();
        return;
    }
    const std::string address = url.toStdString();
    expiryTold_ = false;
    LoadFile(address, AddressOptions(address));
}

void MediaPlayer::Close()
{
    // With no candidates left, an error event still in the queue cannot open another address after
    // the stop.
    candidates_ = {};
    Command({"stop"});
}

double MediaPlayer::Position() const
{
    double seconds = 0;
    // Without a media the property has no value and the call fails, which gives 0.
    if (!mpv_ || mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0)
        return 0;
    return seconds;
}

QString MediaPlayer::Property(const char* name) const
{
    if (!mpv_)
        return {};
    char* value = mpv_get_property_string(mpv_, name);
    const QString text = value ? QString::fromUtf8(value) : QString();
    // The string was allocated by libmpv and must go back to it; a null is allowed.
    mpv_free(value);
    return text;
}

void MediaPlayer::HandleEvents()
{
    while (mpv_) {
        // The zero timeout makes this return at once, with MPV_EVENT_NONE for an empty queue. One
        // wake-up may stand for several events, so the loop must go on until then. The event
        // belongs to libmpv and is valid only until the next call.
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        TraceProblem(*event);
        // Comes when playback begins and after each seek, where it changes nothing more.
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART)
            started_ = true;
        // Before playback has started MediaExpired does nothing, and the error that ends the file
        // leads to the next candidate instead.
        if (Refused(*event))
            MediaExpired();
        // A media that played to its end, or was stopped or replaced, also ends with this event,
        // but not for the reason of an error.
        if (event->event_id == MPV_EVENT_END_FILE
            && static_cast<const mpv_event_end_file*>(event->data)->reason == MPV_END_FILE_REASON_ERROR)
            MediaFailed();
        if (event->event_id != MPV_EVENT_PROPERTY_CHANGE)
            continue;
        const auto* property = static_cast<const mpv_event_property*>(event->data);
        // A property without a value, such as the position when nothing plays, comes with no data
        // and is read as 0 or false below.
        const bool hasValue = property->format != MPV_FORMAT_NONE && property->data != nullptr;
        const double number
            = hasValue && property->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(property->data) : 0;
        const bool flag
            = hasValue && property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0;
        switch (event->reply_userdata) {
        // Spelled out because inside the class the plain name means the method Position.
        case ObservedProperty::Position:
            // The position loses its value when a media ends, so the last real one is kept for
            // MediaExpired to report.
            if (hasValue)
                reached_ = number;
            ShowPosition(number);
            break;
        case Duration: ShowDuration(number); break;
        case Paused:
            paused_ = flag;
            ShowPlayState();
            break;
        case Muted:
            mute_->setIcon(
                style()->standardIcon(flag ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
            break;
        case Volume: {
            // Otherwise the slider would send the level straight back to libmpv as a new command,
            // cut to a whole number.
            const QSignalBlocker quiet(volume_);
            volume_->setValue(static_cast<int>(number));
            break;
        }
        case Idle:
            idle_ = flag;
            ShowPlayState();
            if (auto* surface = dynamic_cast<VideoSurface*>(picture_))
                surface->SetIdle(flag);
            if (flag) {
                ShowDuration(0);
                ShowPosition(0);
            }
            break;
        }
    }
}

void MediaPlayer::ShowPosition(double seconds)
{
    position_ = seconds;
    // While the user holds the knob, playback must not pull it away; the time label goes on all
    // the same. The slider's signals are blocked, as this is no wish of the user's.
    if (!seek_->isSliderDown()) {
        const QSignalBlocker quiet(seek_);
        seek_->setValue(static_cast<int>(seconds));
    }
    ShowTimes();
}

void MediaPlayer::ShowDuration(double seconds)
{
    duration_ = seconds;
    // The slider counts whole seconds: a media of 75.9 seconds gives 0 to 75.
    seek_->setRange(0, static_cast<int>(seconds));
    ShowTimes();
}

// The button offers what a press does: play while paused or without media, else pause.
void MediaPlayer::ShowPlayState()
{
    playPause_->setIcon(
        style()->standardIcon(paused_ || idle_ ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
}

void MediaPlayer::ShowTimes()
{
    // Written from the kept values, since position and duration arrive in separate events.
    time_->setText(ClockText(position_) + QStringLiteral(" / ") + ClockText(duration_));
}
