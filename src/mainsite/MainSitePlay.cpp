/*
 * Turns a page of the main site into what the program shows and plays, and asks again later for
 * what that play needs. PlayVideoPage gets the video's details first, because the part's cid and
 * the av number go into the requests that follow; then the file, the first comments and the cover
 * are asked for side by side, and each answer fills its own share of one MainSitePlay. Choose,
 * FileIn and PageOf hold the stream logic, which a first play, a change of quality and a repeated
 * request share. The functions for repeated requests and later comment pages call the network
 * themselves and report only through what they return.
 */
#include "mainsite/MainSitePlay.h"

#include "comments/CommentPages.h"
#include "core/ServiceHosts.h"
#include "mainsite/DashStreams.h"
#include "mainsite/ServiceAnswers.h"
#include "mainsite/ShortLinks.h"
#include "mainsite/Signing.h"

#include <chrono>
#include <cstdio>

namespace {

const std::string ViewApi = ApiSite + "/x/web-interface/view";
const std::string FileAddressApi = ApiSite + "/x/player/wbi/playurl";
constexpr std::int64_t ServiceTimeZoneSeconds = 8 * 60 * 60;
constexpr int BestQuality = 127; // the qn that asks for every quality there is, 8K and below

// The day of `unixSeconds` in the service's time zone, as YYYY-MM-DD; nothing for no time.
std::string ServiceDate(std::int64_t unixSeconds)
{
    // Without this test a missing time would be shown as 1970-01-01.
    if (unixSeconds == 0)
        return {};
    using namespace std::chrono;
    // The offset goes in before the cut to whole days, so that the date turns at the service's
    // midnight: 57600 (16:00 UTC on 1 January 1970) plus 28800 is 86400, which gives 1970-01-02.
    const year_month_day date {floor<days>(sys_seconds {seconds {unixSeconds + ServiceTimeZoneSeconds}})};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The cover's address over https; nothing for an address of another kind.
std::string CoverAddress(const std::string& pic)
{
    if (IsHttpsAddress(pic))
        return pic;
    // Swaps the scheme and keeps the rest of the address. The https test has to come first, so
    // that an address which has that scheme already loses no prefix here.
    if (IsWebAddress(pic))
        return std::string(HttpsScheme) + pic.substr(HttpScheme.size());
    if (pic.starts_with("//"))
        return "https:" + pic;
    return {};
}

// Parts count from 1 and the vector from 0. The part must lie between 1 and the number of parts,
// as nothing is checked here; PlayVideoPage turns away a larger one beforehand. The reference
// points into `details` and lasts no longer than it.
const VideoPart& PartOf(const VideoDetails& details, const VideoPage& page)
{
    return details.parts[static_cast<std::size_t>(page.part - 1)];
}

// Builds up to three pieces, each on a new line: for part 2, called "B", of a video "A" with the
// description "-", the text is "A", then "P2 B". `part` needs the same range as in PartOf.
std::string Description(const VideoDetails& details, int part)
{
    std::string text = details.title;
    if (details.parts.size() > 1)
        text += "\nP" + std::to_string(part) + " " + details.parts[static_cast<std::size_t>(part - 1)].title;
    // A lone "-" counts as no description.
    if (!details.description.empty() && details.description != "-")
        text += "\n" + details.description;
    return text;
}

// What a page of comments came to.
CommentsFound CommentsOf(const ServiceAnswer& answer, Refusal refusal, const WebAnswer& web, int page)
{
    using Outcome = CommentOutcome;
    // Comes before the codes, since a refusal by HTTP status 412 may carry no code at all. The
    // server's wait goes along for the caller.
    if (refusal == Refusal::TooManyRequests)
        return {.outcome = Outcome::TooManyRequests, .retryAfter = web.retryAfter};
    // RefusalOf knows neither these codes nor -400 below and calls them Other, so they must be
    // tested before the general refusal, or closed comments would count as a failure.
    if (answer.code == 12002 || answer.code == 12061)
        return {.outcome = Outcome::Closed};
    if (answer.code == -400)
        return {.outcome = Outcome::PastTheEnd};
    if (refusal != Refusal::None)
        return {.outcome = Outcome::Failed};
    std::vector<Comment> found = ReadComments(answer.data);
    const CommentCounts counts = ReadCommentCounts(answer.data);
    // Must come before the test for an empty list, which would otherwise report a later page of
    // this kind as a video without replies. The first page is left out, so an empty one there does
    // mean no replies.
    if (page > 1 && IsPageOfZeros(counts.page, counts.total, static_cast<int>(found.size())))
        return {.outcome = Outcome::NeedsSignIn};
    if (found.empty())
        return {.outcome = Outcome::NoReplies, .total = counts.total};
    return {.outcome = Outcome::Comments, .comments = std::move(found), .total = counts.total};
}

// The first message of the Play is the one it tells.
void Tell(FoundPage& page, const Utf8& message)
{
    if (!page.message)
        page.message = message;
}

// For answers that the service gave as a success but that lack what is needed: there is no refusal
// to word, so MessageFor's last line serves.
Utf8 UnknownFailure()
{
    return MessageFor(Refusal::Other, WebFailure::None);
}

// The video's details, or the message that says why there are none; neither when the Play was cut
// short.
struct DetailsFound {
    std::optional<VideoDetails> details;
    std::optional<Utf8> message;
};

DetailsFound AskDetails(
    Network& network, Clock& clock, Files& files, MainSiteState& site, const VideoPage& page)
{
    const std::vector<CallOutcome> outcomes = AskSideBySide(network, clock, files, site,
        {ApiCall {ViewApi, [&page](const Identity&, std::int64_t) { return VideoDetailsRequest(page); }}});
    // No outcome means the Play was cut short; both members stay empty and PlayVideoPage returns a
    // page without a message.
    if (outcomes.empty())
        return {};
    const CallOutcome& outcome = outcomes.front();
    if (outcome.refusal != Refusal::None)
        return {std::nullopt, outcome.Message()};
    std::optional<VideoDetails> details = ReadVideoDetails(outcome.answer.data);
    // The service reported success, yet the data lacks an id or a part.
    if (!details)
        return {std::nullopt, UnknownFailure()};
    return {std::move(details), std::nullopt};
}

PageDetails DetailsShown(const VideoDetails& details, int part)
{
    return {"发布者：" + details.publisher, "上传时间：" + ServiceDate(details.published),
        "播放量：" + std::to_string(details.views), Description(details, part)};
}

// Calling front() on an empty vector is undefined, so no addresses give an empty text.
std::string FirstOf(const std::vector<std::string>& addresses)
{
    return addresses.empty() ? std::string() : addresses.front();
}

const char* CodecName(VideoCodec codec)
{
    // There is no default case, so that compilers can warn when a codec is added without a name
    // here.
    switch (codec) {
    case VideoCodec::Hevc: return "HEVC";
    case VideoCodec::Av1: return "AV1";
    case VideoCodec::Avc: break;
    }
    return "AVC";
}

// Chooses the streams of `play` that `choice` asks for, the player starting at `startSeconds`; a
// play of one file keeps its file.
void Choose(LastPlay& play, const StreamChoice& choice, double startSeconds)
{
    // When nothing fits `choice`, the streams chosen before stay in force. A caller that must not
    // keep them has to clear `chosen` first, as FileIn does.
    if (play.streams)
        if (std::optional<ChosenStreams> chosen = ChooseStreams(*play.streams, choice))
            play.chosen = std::move(chosen);
    play.media.startSeconds = startSeconds;
    if (play.streams && play.chosen) {
        play.media.addresses = play.chosen->video.addresses;
        // A choice without sound empties the list, or the sound of the former choice would go on
        // beside the new picture.
        play.media.audioAddresses
            = play.chosen->audio ? play.chosen->audio->addresses : std::vector<std::string>();
    }
}

// The file that the play-address answer's `data` gives for `asked`: its separate streams as
// `choice` chooses them, else its one file; nothing when it gives no address.
std::optional<LastPlay> FileIn(const nlohmann::json& data, LastPlay asked, const StreamChoice& choice)
{
    // `asked` is a copy, so the caller's play stays as it was while its title, ids and start time
    // carry over into the new one.
    asked.streams = ReadDashStreams(data);
    // When AskFileAgain passes an earlier play, its choice comes along; left in place, it could
    // bring back the old addresses, which may have expired.
    asked.chosen.reset();
    Choose(asked, choice, asked.media.startSeconds);
    if (!asked.chosen) {
        // Streams may have been read without one being chosen. Dropping them makes the play
        // consistently one of a single file, which is how PageOf then shows it.
        asked.streams.reset();
        asked.media.addresses = PeerNodesLast(ReadFileAddresses(data));
        asked.media.audioAddresses.clear();
    }
    // A play that is returned thus has at least one address; FreshFileAddress relies on this.
    if (asked.media.addresses.empty())
        return std::nullopt;
    return asked;
}

// What the page shows of `play`: for one file, or none, no hint, sound or 清晰度 menu, so that
// nothing of the last video stays.
FoundPage PageOf(const LastPlay& play, bool signedIn)
{
    FoundPage page {.fileAddress = FirstOf(play.media.addresses), .media = play.media};
    if (!play.streams || !play.chosen) {
        page.fileHint = std::string();
        page.audioAddress = std::string();
        page.qualities = QualityMenu {};
        return page;
    }
    // A quality named "1080P" in HEVC reads "1080P · HEVC".
    page.fileHint = play.chosen->qualityName + " · " + CodecName(play.chosen->video.codec);
    page.audioAddress = FirstOf(play.media.audioAddresses);
    page.qualities = MenuOf(*play.streams, *play.chosen, signedIn);
    return page;
}

// Moves over just the fields that belong to the file. Assigning the whole page would wipe the
// details, message, comments and cover that are already in it.
void ShowFile(FoundPage& page, FoundPage file)
{
    page.fileAddress = std::move(file.fileAddress);
    page.fileHint = std::move(file.fileHint);
    page.audioAddress = std::move(file.audioAddress);
    page.qualities = std::move(file.qualities);
    page.media = std::move(file.media);
}

// The file that the answer gives, or the message that says why it gives none.
void TakeFile(MainSitePlay& played, const CallOutcome& outcome, const VideoDetails& details,
    const VideoPage& page, const StreamChoice& wanted, bool signedIn)
{
    const bool severalParts = details.parts.size() > 1;
    // The addresses start empty and FileIn fills them. The part is kept only for a video of
    // several, so 0 means that there is no part to name.
    const LastPlay asked {{{}, SiteReferrer, BrowserUserAgent, page.startSeconds}, details.bvId,
        PartOf(details, page).cid, details.title, severalParts ? page.part : 0};
    played.file
        = outcome.refusal == Refusal::None ? FileIn(outcome.answer.data, asked, wanted) : std::nullopt;
    // Without a file an empty play is shown, which clears the address, hint and menu of the video
    // before.
    ShowFile(played.page, PageOf(played.file.value_or(LastPlay {}), signedIn));
    // Two ways lead here: the service refused, which has its own message, or it answered without a
    // usable address.
    if (!played.file)
        Tell(played.page, outcome.refusal == Refusal::None ? UnknownFailure() : outcome.Message());
}

void TakeComments(MainSitePlay& played, const CallOutcome& outcome, const VideoDetails& details)
{
    // Other refusals show only in the outcome of the comments below; this one also becomes the
    // page's message if there is none yet.
    if (outcome.refusal == Refusal::TooManyRequests)
        Tell(played.page, outcome.Message());
    // Filled in after a refusal too, so that the list can tell what happened. The av number is
    // kept as text, and LoadMainSiteCommentPage turns it back into a number for later pages.
    played.page.comments = FirstComments {.source = CommentSource::MainSite,
        .videoId = std::to_string(details.avNumber),
        .keptInUtf8 = true,
        .page = CommentsOf(outcome.answer, outcome.refusal, outcome.web, 1),
        .answered = outcome.answered};
}

// The file, the first page of comments and the cover, asked for side by side.
void AskFileCommentsAndCover(Network& network, Clock& clock, Files& files, MainSiteState& site,
    const VideoDetails& details, const VideoPage& page, const StreamChoice& wanted, MainSitePlay& played)
{
    const std::uint64_t cid = PartOf(details, page).cid;
    const bool signedIn = site.session.SignedIn();
    const std::string cover = CoverAddress(details.cover);
    // The order is a contract: the loop below knows call 0 as the file, 1 as the comments and the
    // rest as the cover. The lambdas hold references to this function's locals and parameters, so
    // they must not outlive it. Identity and time come in as arguments, so that the request is
    // signed with those in force when it is made.
    std::vector<ApiCall> calls = {
        {FileAddressApi,
            [&](const Identity& identity, std::int64_t now) {
                return FileAddressRequest(details.bvId, cid, identity, now, signedIn, wanted.quality);
            }},
        {ReplyApi, [&](const Identity&, std::int64_t) { return MainSiteCommentRequest(details.avNumber); }},
    };
    // With no address to ask, the cover becomes empty bytes, just as after a failed request.
    if (cover.empty())
        played.page.cover = Bytes();
    else
        calls.push_back({{}, [&cover](const Identity&, std::int64_t) { return cover; }});
    // Outcomes are told apart by their call number and not by their place in the list, and a call
    // without an outcome leaves its fields untouched.
    for (const CallOutcome& outcome : AskSideBySide(network, clock, files, site, calls)) {
        if (outcome.call == 0)
            TakeFile(played, outcome, details, page, wanted, signedIn);
        else if (outcome.call == 1)
            TakeComments(played, outcome, details);
        else
            played.page.cover = outcome.web.status == 200 ? outcome.web.body : Bytes();
    }
}

} // namespace

std::string VideoDetailsRequest(const VideoPage& page)
{
    // The av number serves only when the page has no bvId: number 42 gives "?aid=42".
    return ViewApi + (page.bvId.empty() ? "?aid=" + std::to_string(page.avNumber) : "?bvid=" + page.bvId);
}

// A `quality` of 0 becomes qn=127, while 80 is sent as it is and caps the streams. The parameter
// for guests has to join the list before SignedQuery runs, since the signature is made from the
// list it receives.
std::string FileAddressRequest(const std::string& bvId, std::uint64_t cid, const Identity& identity,
    std::int64_t now, bool signedIn, int quality)
{
    // Every stream there is: DASH, HDR, 4K, Dolby's sound and vision, 8K and AV1.
    QueryParameters parameters = {{"bvid", bvId}, {"cid", std::to_string(cid)},
        {"qn", std::to_string(quality == 0 ? BestQuality : quality)}, {"fnval", "4048"}, {"fnver", "0"},
        {"fourk", "1"}};
    // A trial of the higher qualities, for a guest; a signed-in user has them by right.
    if (!signedIn)
        parameters.push_back({"try_look", "1"});
    return FileAddressApi + "?" + SignedQuery(parameters, MixinKey(identity.imageKey, identity.subKey), now);
}

std::string MainSiteCommentRequest(std::uint64_t avNumber, int page)
{
    // Page 2 for av number 42 ends in "?type=1&pn=2&oid=42&sort=1".
    return ReplyApi + "?type=1&pn=" + std::to_string(page) + "&oid=" + std::to_string(avNumber) + "&sort=1";
}

FoundPage ChooseStreamsOf(LastPlay& play, const StreamChoice& choice, bool signedIn, double startSeconds)
{
    // Works on the streams that `play` already holds, without a request. The choice must come
    // before PageOf, which reads its result.
    Choose(play, choice, startSeconds);
    return PageOf(play, signedIn);
}

std::optional<LastPlay> AskFileAgain(Network& network, Clock& clock, const Identity& identity,
    const Session& session, const LastPlay& before, const StreamChoice& choice)
{
    // A play without a bvId names no video to ask for, as with an empty LastPlay.
    if (before.bvId.empty())
        return std::nullopt;
    // The same address goes to the request and to HeaderFieldsFor, which decides by it whether the
    // cookies may be sent.
    const std::string url = FileAddressRequest(
        before.bvId, before.cid, identity, clock.UnixTime(), session.SignedIn(), choice.quality);
    const ServiceAnswer answer
        = ReadServiceAnswer(network.HttpGet(WebRequest {url, HeaderFieldsFor(url, identity, session), true}));
    // The reason for a refusal is dropped here; the caller learns only that there is no file.
    return answer.Succeeded() ? FileIn(answer.data, before, choice) : std::nullopt;
}

std::optional<std::string> FreshFileAddress(Network& network, Clock& clock, const Identity& identity,
    const Session& session, const std::string& bvId, std::uint64_t cid)
{
    // Only the ids and the fixed header values are set, which is all that AskFileAgain needs; the
    // default choice stands for the best quality.
    LastPlay asked;
    asked.media = {{}, SiteReferrer, BrowserUserAgent};
    asked.bvId = bvId;
    asked.cid = cid;
    const std::optional<LastPlay> fresh = AskFileAgain(network, clock, identity, session, asked, {});
    return fresh ? std::optional(fresh->media.addresses.front()) : std::nullopt;
}

MainSitePlay PlayVideoPage(Network& network, Clock& clock, Files& files, MainSiteState& site,
    const VideoPage& page, const StreamChoice& wanted)
{
    MainSitePlay played;
    // Comes first because the requests after it are built and sent with this identity.
    KnowTheIdentity(network, clock, files, site, false);
    const DetailsFound found = AskDetails(network, clock, files, site, page);
    if (!found.details) {
        played.page.message = found.message;
        return played;
    }
    // Has to stand before DetailsShown and the file request, which use the part as an index
    // unchecked: part 3 of a video with two ends here.
    if (page.part > static_cast<int>(found.details->parts.size())) {
        played.page.message = Utf8 {"该视频没有第 " + std::to_string(page.part) + " P！"};
        return played;
    }
    // Set before the file is asked for, so that the details are shown even when the service
    // refuses the file.
    played.page.details = DetailsShown(*found.details, page.part);
    AskFileCommentsAndCover(network, clock, files, site, *found.details, page, wanted, played);
    return played;
}

CommentsFound LoadMainSiteCommentPage(
    Network& network, const MainSiteState& site, std::string_view videoId, int page)
{
    // A `videoId` that is not a number is asked for as 0.
    const std::string url = MainSiteCommentRequest(NumberIn<std::uint64_t>(videoId).value_or(0), page);
    const WebAnswer web
        = network.HttpGet(WebRequest {url, HeaderFieldsFor(url, site.identity, site.session), true});
    const ServiceAnswer answer = ReadServiceAnswer(web);
    // `site` is const, so a refusal leaves no trace in it; the outcome and its retryAfter are all
    // that the caller gets.
    return CommentsOf(answer, RefusalOf(answer), web, page);
}
