#include "mainsite/MainSitePlay.h"

#include "comments/CommentPages.h"
#include "core/ServiceHosts.h"
#include "mainsite/ServiceAnswers.h"
#include "mainsite/ShortLinks.h"
#include "mainsite/Signing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

const std::string ViewApi = ApiSite + "/x/web-interface/view";
const std::string FileAddressApi = ApiSite + "/x/player/wbi/playurl";
constexpr std::int64_t ServiceTimeZoneSeconds = 8 * 60 * 60;

// The day of `unixSeconds` in the service's time zone, as YYYY-MM-DD; nothing for no time.
std::string ServiceDate(std::int64_t unixSeconds)
{
    if (unixSeconds == 0)
        return {};
    using namespace std::chrono;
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
    if (IsWebAddress(pic))
        return std::string(HttpsScheme) + pic.substr(HttpScheme.size());
    if (pic.starts_with("//"))
        return "https:" + pic;
    return {};
}

const VideoPart& PartOf(const VideoDetails& details, const VideoPage& page)
{
    return details.parts[static_cast<std::size_t>(page.part - 1)];
}

std::string Description(const VideoDetails& details, int part)
{
    std::string text = details.title;
    if (details.parts.size() > 1)
        text += "\nP" + std::to_string(part) + " " + details.parts[static_cast<std::size_t>(part - 1)].title;
    if (!details.description.empty() && details.description != "-")
        text += "\n" + details.description;
    return text;
}

// Peer nodes of the service's delivery network: often slow or unreachable.
bool IsPeerNode(const std::string& address)
{
    const std::string host = HostOf(address);
    return host.find("mcdn") != std::string::npos || host.find("szbdyd") != std::string::npos;
}

// The addresses with the peer nodes last, each group in the service's order.
std::vector<std::string> PeerNodesLast(std::vector<std::string> addresses)
{
    std::stable_partition(
        addresses.begin(), addresses.end(), [](const std::string& a) { return !IsPeerNode(a); });
    return addresses;
}

// What a page of comments came to.
CommentsFound CommentsOf(const ServiceAnswer& answer, Refusal refusal, const WebAnswer& web, int page)
{
    using Outcome = CommentOutcome;
    if (refusal == Refusal::TooManyRequests)
        return {.outcome = Outcome::TooManyRequests, .retryAfter = web.retryAfter};
    if (answer.code == 12002 || answer.code == 12061)
        return {.outcome = Outcome::Closed};
    if (answer.code == -400)
        return {.outcome = Outcome::PastTheEnd};
    if (refusal != Refusal::None)
        return {.outcome = Outcome::Failed};
    std::vector<Comment> found = ReadComments(answer.data);
    const CommentCounts counts = ReadCommentCounts(answer.data);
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
    if (outcomes.empty())
        return {};
    const CallOutcome& outcome = outcomes.front();
    if (outcome.refusal != Refusal::None)
        return {std::nullopt, outcome.Message()};
    std::optional<VideoDetails> details = ReadVideoDetails(outcome.answer.data);
    if (!details)
        return {std::nullopt, UnknownFailure()};
    return {std::move(details), std::nullopt};
}

PageDetails DetailsShown(const VideoDetails& details, int part)
{
    return {"发布者：" + details.publisher, "上传时间：" + ServiceDate(details.published),
        "播放量：" + std::to_string(details.views), Description(details, part)};
}

// The file's addresses that the answer gives, or the message that says why it gives none.
void TakeFile(
    MainSitePlay& played, const CallOutcome& outcome, const VideoDetails& details, const VideoPage& page)
{
    const std::vector<std::string> addresses = outcome.refusal == Refusal::None
        ? PeerNodesLast(ReadFileAddresses(outcome.answer.data))
        : std::vector<std::string>();
    if (addresses.empty()) {
        played.page.fileAddress = std::string();
        Tell(played.page, outcome.refusal == Refusal::None ? UnknownFailure() : outcome.Message());
        return;
    }
    played.page.fileAddress = addresses.front();
    played.page.media = {addresses, SiteReferrer, BrowserUserAgent, page.startSeconds};
    const bool severalParts = details.parts.size() > 1;
    played.file = LastPlay {played.page.media, details.bvId, PartOf(details, page).cid, details.title,
        severalParts ? page.part : 0};
}

void TakeComments(MainSitePlay& played, const CallOutcome& outcome, const VideoDetails& details)
{
    if (outcome.refusal == Refusal::TooManyRequests)
        Tell(played.page, outcome.Message());
    played.page.comments = FirstComments {.source = CommentSource::MainSite,
        .videoId = std::to_string(details.avNumber),
        .keptInUtf8 = true,
        .page = CommentsOf(outcome.answer, outcome.refusal, outcome.web, 1),
        .answered = outcome.answered};
}

// The file, the first page of comments and the cover, asked for side by side.
void AskFileCommentsAndCover(Network& network, Clock& clock, Files& files, MainSiteState& site,
    const VideoDetails& details, const VideoPage& page, MainSitePlay& played)
{
    const std::uint64_t cid = PartOf(details, page).cid;
    const bool signedIn = site.session.SignedIn();
    const std::string cover = CoverAddress(details.cover);
    std::vector<ApiCall> calls = {
        {FileAddressApi,
            [&](const Identity& identity, std::int64_t now) {
                return FileAddressRequest(details.bvId, cid, identity, now, signedIn);
            }},
        {ReplyApi, [&](const Identity&, std::int64_t) { return MainSiteCommentRequest(details.avNumber); }},
    };
    if (cover.empty())
        played.page.cover = Bytes();
    else
        calls.push_back({{}, [&cover](const Identity&, std::int64_t) { return cover; }});
    for (const CallOutcome& outcome : AskSideBySide(network, clock, files, site, calls)) {
        if (outcome.call == 0)
            TakeFile(played, outcome, details, page);
        else if (outcome.call == 1)
            TakeComments(played, outcome, details);
        else
            played.page.cover = outcome.web.status == 200 ? outcome.web.body : Bytes();
    }
}

} // namespace

std::string VideoDetailsRequest(const VideoPage& page)
{
    return ViewApi + (page.bvId.empty() ? "?aid=" + std::to_string(page.avNumber) : "?bvid=" + page.bvId);
}

std::string FileAddressRequest(
    const std::string& bvId, std::uint64_t cid, const Identity& identity, std::int64_t now, bool signedIn)
{
    QueryParameters parameters = {{"bvid", bvId}, {"cid", std::to_string(cid)}, {"qn", "80"}, {"fnval", "1"},
        {"fnver", "0"}, {"fourk", "0"}, {"platform", "html5"}, {"high_quality", "1"}};
    // A trial of the higher qualities, for a guest; a signed-in user has them by right.
    if (!signedIn)
        parameters.push_back({"try_look", "1"});
    return FileAddressApi + "?" + SignedQuery(parameters, MixinKey(identity.imageKey, identity.subKey), now);
}

std::string MainSiteCommentRequest(std::uint64_t avNumber, int page)
{
    return ReplyApi + "?type=1&pn=" + std::to_string(page) + "&oid=" + std::to_string(avNumber) + "&sort=1";
}

std::optional<std::string> FreshFileAddress(Network& network, Clock& clock, const Identity& identity,
    const Session& session, const std::string& bvId, std::uint64_t cid)
{
    if (bvId.empty())
        return std::nullopt;
    const std::string url = FileAddressRequest(bvId, cid, identity, clock.UnixTime(), session.SignedIn());
    const ServiceAnswer answer
        = ReadServiceAnswer(network.HttpGet(WebRequest {url, HeaderFieldsFor(url, identity, session), true}));
    const std::vector<std::string> addresses = PeerNodesLast(ReadFileAddresses(answer.data));
    if (!answer.Succeeded() || addresses.empty())
        return std::nullopt;
    return addresses.front();
}

MainSitePlay PlayVideoPage(Network& network, Clock& clock, Files& files, MainSiteState& site,
    const VideoPage& page, const StreamChoice& /*wanted*/)
{
    MainSitePlay played;
    KnowTheIdentity(network, clock, files, site, false);
    const DetailsFound found = AskDetails(network, clock, files, site, page);
    if (!found.details) {
        played.page.message = found.message;
        return played;
    }
    if (page.part > static_cast<int>(found.details->parts.size())) {
        played.page.message = Utf8 {"该视频没有第 " + std::to_string(page.part) + " P！"};
        return played;
    }
    played.page.details = DetailsShown(*found.details, page.part);
    AskFileCommentsAndCover(network, clock, files, site, *found.details, page, played);
    return played;
}

CommentsFound LoadMainSiteCommentPage(
    Network& network, const MainSiteState& site, std::string_view videoId, int page)
{
    const std::string url = MainSiteCommentRequest(NumberIn<std::uint64_t>(videoId).value_or(0), page);
    const WebAnswer web
        = network.HttpGet(WebRequest {url, HeaderFieldsFor(url, site.identity, site.session), true});
    const ServiceAnswer answer = ReadServiceAnswer(web);
    return CommentsOf(answer, RefusalOf(answer), web, page);
}
