#include "app/Program.h"

#include "actions/Actions.h"
#include "actions/SaveVideo.h"
#include "app/CommandLine.h"
#include "app/DesktopSession.h"
#include "app/MainWindowForm.h"
#include "app/Settings.h"
#include "app/ShowPage.h"
#include "comments/CommentExport.h"
#include "comments/CommentPages.h"
#include "comments/Comments.h"
#include "core/Version.h"
#include "mainsite/MainSitePlay.h"
#include "mainsite/ShortLinks.h"
#include "mainsite/SignIn.h"
#include "shortvideo/Comments.h"
#include "shortvideo/ShortVideoPlay.h"
#include "shortvideo/VideoDetail.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Shows the busy pointer for as long as it lives.
class BusyWhile {
public:
    explicit BusyWhile(Host& host)
        : host_(host)
    {
        host_.SetBusy(true);
    }
    ~BusyWhile() { host_.SetBusy(false); }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    Host& host_;
};

} // namespace

void OnMainWindowCreated()
{
}

void OnMainWindowDestroying(Host& host)
{
    host.OpenInBrowser(HomePageUrl());
}

namespace {

// The window emptied at the start of a Play of either section, and nothing kept of the file that it
// showed.
void EmptyWindow(Host& host, GlobalState& state)
{
    EmptyPage(host, host, state.comments);
    state.shownFile.reset();
}

// The address box cannot change while a Play runs (the window takes no input meanwhile), so the
// address read at the press is the one each step reads; reading it again would make each step
// wait for the window's thread.
void PlayShortVideo(Host& host, GlobalState& state, const std::string& address)
{
    EmptyWindow(host, state);
    const FoundPage video = LookUpShortVideo(host, address);
    ShowPage(host, host, state.comments, video);
    if (video.fileAddress)
        state.CurrentPlayUrl = *video.fileAddress;
    ShowPage(host, host, state.comments, FirstShortVideoComments(host, host, address));
    host.WritePlayerUrl(Control::播放器, state.CurrentPlayUrl);
}

// The video before stops once the address is known to name a video, before its details are
// asked for. Among separate streams it plays the choice that the 清晰度 menu last made.
void PlayMainSiteVideo(Host& host, GlobalState& state, const PastedAddress& pasted)
{
    MainSiteState& site = state.mainSite;
    const VideoReached reached = ReachVideoPage(host, site.identity, site.session, pasted);
    if (!reached.page) {
        ShowPage(host, host, state.comments, {.message = reached.message});
        return;
    }
    EmptyWindow(host, state);
    const MainSitePlay played = PlayVideoPage(host, host, host, site, *reached.page, host.KeptStreamChoice());
    if (played.file) {
        state.mainSiteFile = played.file;
        state.shownFile = ShownFile {.audioAddress = played.page.audioAddress.value_or(std::string())};
    }
    ShowPage(host, host, state.comments, played.page);
}

// The file that plays, shown and reopened at `startSeconds` with the streams that `choice` chooses.
void ReopenFile(Host& host, GlobalState& state, const StreamChoice& choice, double startSeconds)
{
    const FoundPage page
        = ChooseStreamsOf(*state.mainSiteFile, choice, state.mainSite.session.SignedIn(), startSeconds);
    state.shownFile->audioAddress = page.audioAddress.value_or(std::string());
    ShowPage(host, host, state.comments, page);
}

bool SameAddresses(const MediaRequest& one, const MediaRequest& other)
{
    return one.addresses == other.addresses && one.audioAddresses == other.audioAddresses;
}

} // namespace

void OnPlayClicked(Host& host, GlobalState& state)
{
    const BusyWhile busy(host);
    const std::string address = host.ReadEditText(Control::地址框).bytes;
    const PastedAddress pasted = FindPastedAddress(address);
    if (pasted.kind == PageKind::Other) {
        PlayShortVideo(host, state, address);
    } else {
        state.mainSite.session = state.account.Current();
        PlayMainSiteVideo(host, state, pasted);
    }
}

namespace {

// The choice that chooses again the streams that `play` plays.
StreamChoice ChoiceOf(const LastPlay& play)
{
    if (!play.chosen)
        return {};
    const ChosenStreams& chosen = *play.chosen;
    return {chosen.video.quality, chosen.video.codec, chosen.audio ? chosen.audio->id : 0};
}

// Asks afresh for the file or the streams that `play` plays and gives the first of the `addresses`
// of what comes: the picture's (or the file's), or the sound's.
std::function<std::optional<std::string>()> FreshAddressOf(Host& host, const GlobalState& state,
    const LastPlay& play, std::vector<std::string> MediaRequest::*addresses)
{
    return [&host, identity = state.mainSite.identity, session = state.mainSite.session, play,
               addresses]() -> std::optional<std::string> {
        const std::optional<LastPlay> fresh
            = AskFileAgain(host, host, identity, session, play, ChoiceOf(play));
        if (!fresh || (fresh->media.*addresses).empty())
            return std::nullopt;
        return (fresh->media.*addresses).front();
    };
}

// The sound stream and the length of the streams that `play` plays, when it plays separate ones.
std::optional<SeparateStreams> SeparateStreamsOf(Host& host, const GlobalState& state, const LastPlay& play)
{
    if (!play.streams || !play.chosen)
        return std::nullopt;
    SeparateStreams streams {.sound = std::nullopt, .durationSeconds = play.streams->durationSeconds};
    if (!play.media.audioAddresses.empty())
        streams.sound = StreamAddress {play.media.audioAddresses.front(),
            FreshAddressOf(host, state, play, &MediaRequest::audioAddresses)};
    return streams;
}

// The address in the download box, sent as the player sends it: the main site's file (or its
// separate streams) with what its Play found, anything else as the short-video section's.
VideoToSave VideoInTheBox(Host& host, const GlobalState& state)
{
    VideoToSave video;
    video.address = host.ReadEditText(Control::下载地址框).bytes;
    video.naming.address = video.address;
    const std::optional<LastPlay>& found = state.mainSiteFile;
    if (found && std::ranges::find(found->media.addresses, video.address) != found->media.addresses.end()) {
        video.referrer = found->media.referrer;
        video.userAgent = found->media.userAgent;
        video.naming.title = found->title;
        video.naming.part = found->part;
        video.freshAddress = FreshAddressOf(host, state, *found, &MediaRequest::addresses);
        video.streams = SeparateStreamsOf(host, state, *found);
    } else {
        video.referrer = VideoPageSite;
        video.userAgent = ProgramUserAgent;
        video.naming.videoId = VideoIdOf(host.ReadEditText(Control::地址框).bytes);
    }
    return video;
}

} // namespace

void OnSaveVideoWanted(Host& host, GlobalState& state)
{
    SaveVideo(host, host, host, host, host, host, host, VideoInTheBox(host, state));
}

void OnSaveAudioWanted(Host& host, GlobalState& state)
{
    SaveAudio(host, host, host, host, host, host, host, VideoInTheBox(host, state));
}

void OnQualityChosen(Host& host, GlobalState& state, const StreamChoice& choice)
{
    host.KeepStreamChoice(choice);
    if (state.shownFile)
        ReopenFile(host, state, choice, host.ReadPlayerPosition(Control::播放器));
}

void OnMediaExpired(Host& host, GlobalState& state, double seconds)
{
    if (!state.shownFile)
        return;
    const Utf8 gone {"视频地址已失效，且未能重新获取，请重新播放！"};
    std::optional<MediaRequest>& expired = state.shownFile->expired;
    if (expired && SameAddresses(*expired, state.mainSiteFile->media)) {
        host.ShowMessage(gone, MessageStyle::Error);
        return;
    }
    expired = state.mainSiteFile->media;
    MainSiteState& site = state.mainSite;
    site.session = state.account.Current();
    const StreamChoice choice = host.KeptStreamChoice();
    std::optional<LastPlay> fresh
        = AskFileAgain(host, host, site.identity, site.session, *state.mainSiteFile, choice);
    if (!fresh) {
        host.ShowMessage(gone, MessageStyle::Error);
        return;
    }
    state.mainSiteFile = std::move(fresh);
    ReopenFile(host, state, choice, seconds);
}

void OnCopyAudioClicked(Host& host, const GlobalState& state)
{
    if (state.shownFile && !state.shownFile->audioAddress.empty())
        CopyAddress(host, Utf8 {state.shownFile->audioAddress});
}

void OnCommentsEndReached(Host& host, GlobalState& state)
{
    CommentStore& store = state.comments;
    if (store.paging.source == CommentSource::MainSite) {
        state.mainSite.session = state.account.Current();
        if (state.mainSite.session.SignedIn())
            GoOnAfterSignIn(store);
        LoadNextPage(host, host, store, [&](int page) {
            return AppendComments(
                host, store, LoadMainSiteCommentPage(host, state.mainSite, store.paging.videoId, page));
        });
    } else {
        LoadNextPage(host, host, store, [&](int page) {
            return AppendComments(
                host, store, LoadCommentPage(host, store.paging.videoId, page, store.paging.ids));
        });
    }
}

void OnExportCommentsWanted(Host& host, GlobalState& state, bool all)
{
    if (all)
        ExportAllComments(
            host, host, host, state.comments, [&host, &state] { OnCommentsEndReached(host, state); });
    else
        ExportComments(host, host, host, state.comments);
}

WindowEvents MainWindowEvents(Host& host, GlobalState& state)
{
    return {
        .created = [] { OnMainWindowCreated(); },
        .destroying = [&host] { OnMainWindowDestroying(host); },
        .playClicked = [&host, &state] { OnPlayClicked(host, state); },
        .copyClicked = [&host] { CopyDownloadAddress(host); },
        .coverPressed = [&host](int x, int y, int modifiers) { SaveCover(host, host, x, y, modifiers); },
        .commentSelectionChanged = [&host, &state] { OnCommentSelection(host, state.comments); },
        .saveVideoWanted = [&host, &state] { OnSaveVideoWanted(host, state); },
        .commentsEndReached = [&host, &state] { OnCommentsEndReached(host, state); },
        .copyCommentsWanted = [&host, &state] { CopySelectedComments(host, state.comments); },
        .exportCommentsWanted = [&host, &state](bool all) { OnExportCommentsWanted(host, state, all); },
        .accountCheckWanted = [&host, &state] { CheckKeptSession(host, host, host, host, state.account); },
        .signInWanted
        = [&host, &state] { host.StartSignIn(SignInWithQrCode(host, host, host, host, state.account)); },
        .signOutWanted = [&host, &state] { SignOut(host, host, host, state.account); },
        .qualityChosen = [&host, &state](StreamChoice choice) { OnQualityChosen(host, state, choice); },
        .mediaExpired = [&host, &state](double seconds) { OnMediaExpired(host, state, seconds); },
        .copyAudioClicked = [&host, &state] { OnCopyAudioClicked(host, state); },
        .saveAudioWanted = [&host, &state] { OnSaveAudioWanted(host, state); },
    };
}

int RunClipscope(const std::vector<const char*>& arguments)
{
    const CommandLine command = ReadCommandLine(arguments);
    if (command.exitCode)
        return *command.exitCode;

    InitGlobalState();
    std::atexit(ReleaseGlobalState);

    DesktopSession desktop(MainWindowForm());
    desktop.Bind(MainWindowEvents(desktop.host(), ProgramState()));
    return desktop.Run(command.address);
}
