#include "mainsite/MainSitePlay.h"

#include "mainsite/ServiceAnswers.h"
#include "mainsite/Signing.h"
#include "mainsite/VideoIds.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr Control List = Control::超级列表框1;
const std::string ApiSite = "https://api.bilibili.com";
const std::string ViewApi = "/x/web-interface/view";
const std::string FileAddressApi = "/x/player/wbi/playurl";
const std::string CommentApi = "/x/v2/reply";
constexpr int ShortLinkHops = 3;
constexpr std::chrono::seconds PauseBeforeRetry {3};
constexpr std::int64_t ServiceTimeZoneSeconds = 8 * 60 * 60;

const Utf8 SectionNotSupported {"暂不支持番剧、影视和课程页面，请换一个视频页面的地址！"};
const Utf8 ShortLinkDead {"该短链接无效或已失效！"};
const Utf8 ShortLinkLeavesTheService {"该短链接指向服务以外的网站，已拒绝打开！"};
const Utf8 ShortLinkNotToAVideo {"该短链接指向的不是视频页面！"};
const Utf8 ShortLinkGoesOnAndOn {"该短链接跳转次数过多，已停止！"};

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
    if (pic.rfind("https://", 0) == 0)
        return pic;
    if (pic.rfind("http://", 0) == 0)
        return "https://" + pic.substr(7);
    if (pic.rfind("//", 0) == 0)
        return "https:" + pic;
    return {};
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

// A request to one of the main site's APIs, named by its path so that its pause is its own;
// made anew for a retry, since a signed query holds the time. A request elsewhere (the cover)
// has no API and is neither paused nor retried.
struct Call {
    std::string api;
    std::function<std::string()> url;
};

struct Outcome {
    ServiceAnswer answer;
    WebAnswer web;
    Refusal refusal = Refusal::None;
    std::optional<Utf8> pauseMessage; // for an API that the service asked to leave alone

    static Outcome Of(Refusal refusal, std::optional<Utf8> pauseMessage = std::nullopt)
    {
        Outcome outcome;
        outcome.refusal = refusal;
        outcome.pauseMessage = std::move(pauseMessage);
        return outcome;
    }
};

// What a page of comments brought, its comments appended to the list.
CommentPage PageOf(const ServiceAnswer& answer, Refusal refusal, const WebAnswer& web, int page, Host& host,
    CommentStore& store)
{
    using Outcome = CommentPage::Outcome;
    if (refusal == Refusal::TooManyRequests)
        return {.outcome = Outcome::TooManyRequests, .retryAfter = web.retryAfter};
    if (answer.code == 12002 || answer.code == 12061)
        return {.outcome = Outcome::Closed};
    if (answer.code == -400)
        return {.outcome = Outcome::PastTheEnd};
    if (refusal != Refusal::None)
        return {.outcome = Outcome::Failed};
    const std::vector<Comment> found = ReadComments(answer.data);
    const CommentCounts counts = ReadCommentCounts(answer.data);
    if (page > 1 && IsPageOfZeros(counts.page, counts.total, static_cast<int>(found.size())))
        return {.outcome = Outcome::NeedsSignIn};
    if (found.empty())
        return {.outcome = Outcome::NoReplies, .total = counts.total};
    return AppendComments(
        host, store, {.outcome = Outcome::Comments, .comments = found, .total = counts.total});
}

class Play {
public:
    Play(Host& host, MainSiteState& site, CommentStore& comments)
        : host_(host)
        , site_(site)
        , comments_(comments)
    {
    }

    void Run(const PastedAddress& pasted)
    {
        if (pasted.kind == PageKind::Unsupported) {
            Tell(SectionNotSupported);
            return;
        }
        const std::optional<VideoPage> page
            = pasted.kind == PageKind::ShortLink ? FollowShortLink(pasted.shortLink) : pasted.video;
        if (!page)
            return;
        host_.ClosePlayer(Control::播放器);
        host_.RemoveAllRows(List);
        host_.ShowListStatus(List, Utf8 {});
        comments_ = CommentStore();
        comments_.inUtf8 = true;
        KnowTheIdentity(false);
        const std::optional<VideoDetails> details = AskDetails(*page);
        if (!details)
            return;
        if (page->part > static_cast<int>(details->parts.size())) {
            Tell(Utf8 {"该视频没有第 " + std::to_string(page->part) + " P！"});
            return;
        }
        ShowDetails(*details, page->part);
        AskFileCoverAndComments(*details, page->part, page->startSeconds);
    }

private:
    // One message for the Play, the first that it has to give.
    void Tell(const Utf8& message)
    {
        if (!told_)
            host_.ShowMessage(message, MessageStyle::Error);
        told_ = true;
    }

    void TellRefusal(const Outcome& outcome)
    {
        Tell(outcome.pauseMessage ? *outcome.pauseMessage
                                  : MessageFor(outcome.refusal, outcome.answer.failure));
    }

    WebRequest RequestFor(const std::string& url, bool followRedirects = true) const
    {
        return {url, HeaderFieldsFor(url, site_.identity, site_.session), followRedirects};
    }

    std::optional<VideoPage> FollowShortLink(std::string link)
    {
        for (int hop = 0; hop < ShortLinkHops; ++hop) {
            const WebAnswer answer = host_.HttpGet(RequestFor(link, false));
            if (!answer.Answered()) {
                Tell(MessageFor(Refusal::NoAnswer, answer.failure));
                return std::nullopt;
            }
            if (answer.location.empty()) {
                Tell(ShortLinkDead);
                return std::nullopt;
            }
            if (!IsServiceHost(HostOf(answer.location))) {
                Tell(ShortLinkLeavesTheService);
                return std::nullopt;
            }
            const PastedAddress target = ReadPastedAddress(answer.location);
            if (target.kind == PageKind::Video)
                return target.video;
            if (target.kind == PageKind::Unsupported) {
                Tell(SectionNotSupported);
                return std::nullopt;
            }
            if (target.kind != PageKind::ShortLink) {
                Tell(ShortLinkNotToAVideo);
                return std::nullopt;
            }
            link = target.shortLink;
        }
        Tell(ShortLinkGoesOnAndOn);
        return std::nullopt;
    }

    // Reads the kept identity once, and asks the service for the device cookies and the signing
    // keys that are missing or stale (or all of them when `renew`), side by side.
    void KnowTheIdentity(bool renew)
    {
        if (!site_.identityRead)
            if (const std::optional<Bytes> file = host_.ReadCacheFile(IdentityFileName))
                site_.identity = ReadIdentity(*file);
        site_.identityRead = true;
        const std::int64_t now = host_.UnixTime();
        std::vector<WebRequest> requests;
        if (renew || !site_.identity.HasCookies())
            requests.push_back(RequestFor(DeviceIdRequest));
        if (renew || !site_.identity.HasFreshKeys(now))
            requests.push_back(RequestFor(SigningKeyRequest));
        if (requests.empty())
            return;
        Identity renewed = site_.identity;
        bool changed = false;
        host_.HttpGetSideBySide(requests, [&](std::size_t index, WebAnswer web) {
            const ServiceAnswer answer = ReadServiceAnswer(web);
            if (answer.status != 200)
                return;
            if (requests[index].url == DeviceIdRequest) {
                if (const std::optional<DeviceIds> ids = ReadDeviceIds(answer.data);
                    ids && answer.code == 0) {
                    renewed.buvid3 = ids->buvid3;
                    renewed.buvid4 = ids->buvid4;
                    renewed.handedOutAt = now;
                    changed = true;
                }
            } else if (const std::optional<SigningKeys> keys = ReadSigningKeys(answer.data)) {
                renewed.imageKey = keys->imageKey;
                renewed.subKey = keys->subKey;
                renewed.keysTakenAt = now;
                changed = true;
            }
        });
        site_.identity = renewed;
        if (changed)
            host_.WriteCacheFile(IdentityFileName, IdentityFile(renewed));
    }

    Outcome OutcomeOf(const Call& call, WebAnswer web) const
    {
        Outcome outcome;
        if (!call.api.empty()) {
            outcome.answer = ReadServiceAnswer(web);
            outcome.refusal = RefusalOf(outcome.answer);
        }
        outcome.web = std::move(web);
        return outcome;
    }

    // Sends the calls side by side and hands each outcome to `answered` as it comes. An API that
    // is paused is not asked. One that answers "too many requests" is asked once more, after a
    // pause and with a renewed identity; when it says so again, its pause starts.
    void Ask(const std::vector<Call>& calls, const std::function<void(std::size_t, const Outcome&)>& answered)
    {
        std::vector<std::size_t> sent;
        for (std::size_t index = 0; index < calls.size(); ++index) {
            const std::optional<std::int64_t> left = site_.pauses.Left(calls[index].api, host_.UnixTime());
            if (left && !calls[index].api.empty())
                answered(index, Outcome::Of(Refusal::TooManyRequests, Pauses::MessageFor(*left)));
            else
                sent.push_back(index);
        }
        std::vector<std::size_t> refused;
        SendSideBySide(calls, sent, [&](std::size_t index, const Outcome& outcome) {
            if (outcome.refusal == Refusal::TooManyRequests)
                refused.push_back(index);
            else
                Settle(calls[index], outcome, index, answered);
        });
        if (refused.empty() || !host_.Wait(PauseBeforeRetry))
            return;
        KnowTheIdentity(true);
        SendSideBySide(calls, refused, [&](std::size_t index, Outcome outcome) {
            if (outcome.refusal == Refusal::TooManyRequests)
                outcome.pauseMessage = site_.pauses.Refused(calls[index].api, host_.UnixTime());
            Settle(calls[index], outcome, index, answered);
        });
    }

    void SendSideBySide(const std::vector<Call>& calls, const std::vector<std::size_t>& which,
        const std::function<void(std::size_t, Outcome)>& answered)
    {
        std::vector<WebRequest> requests;
        for (const std::size_t index : which)
            requests.push_back(RequestFor(calls[index].url()));
        host_.HttpGetSideBySide(requests, [&](std::size_t position, WebAnswer web) {
            answered(which[position], OutcomeOf(calls[which[position]], std::move(web)));
        });
    }

    void Settle(const Call& call, const Outcome& outcome, std::size_t index,
        const std::function<void(std::size_t, const Outcome&)>& answered)
    {
        if (outcome.refusal == Refusal::None && !call.api.empty())
            site_.pauses.Answered(call.api);
        answered(index, outcome);
    }

    std::optional<VideoDetails> AskDetails(const VideoPage& page)
    {
        std::optional<VideoDetails> details;
        Ask({Call {ViewApi, [&page] { return VideoDetailsRequest(page); }}},
            [&](std::size_t, const Outcome& outcome) {
                if (outcome.refusal != Refusal::None) {
                    TellRefusal(outcome);
                    return;
                }
                details = ReadVideoDetails(outcome.answer.data);
                if (!details)
                    Tell(MessageFor(Refusal::Other, WebFailure::None));
            });
        return details;
    }

    void ShowDetails(const VideoDetails& details, int part)
    {
        host_.WriteLabelCaption(Control::发布者, Utf8 {"发布者：" + details.publisher});
        host_.WriteLabelCaption(Control::上传时间, Utf8 {"上传时间：" + ServiceDate(details.published)});
        host_.WriteLabelCaption(Control::播放量, Utf8 {"播放量：" + std::to_string(details.views)});
        host_.WriteLabelCaption(Control::描述, Utf8 {Description(details, part)});
    }

    void AskFileCoverAndComments(const VideoDetails& details, int part, double startSeconds)
    {
        const std::uint64_t cid = details.parts[static_cast<std::size_t>(part - 1)].cid;
        avNumber_ = details.avNumber;
        bvId_ = details.bvId;
        cid_ = cid;
        title_ = details.title;
        part_ = details.parts.size() > 1 ? part : 0;
        const std::string cover = CoverAddress(details.cover);
        std::vector<Call> calls = {
            {FileAddressApi,
                [&] {
                    return FileAddressRequest(
                        details.bvId, cid, site_.identity, host_.UnixTime(), site_.session.SignedIn());
                }},
            {CommentApi, [&] { return MainSiteCommentRequest(details.avNumber); }},
        };
        if (!cover.empty())
            calls.push_back({{}, [&cover] { return cover; }});
        else
            host_.WritePicture(Control::封面, {});
        Ask(calls, [&](std::size_t index, const Outcome& outcome) {
            if (index == 0)
                ShowFile(outcome, startSeconds);
            else if (index == 1)
                ShowComments(outcome);
            else
                host_.WritePicture(Control::封面, outcome.web.status == 200 ? outcome.web.body : Bytes());
        });
    }

    void ShowFile(const Outcome& outcome, double startSeconds)
    {
        const std::vector<std::string> addresses = outcome.refusal == Refusal::None
            ? PeerNodesLast(ReadFileAddresses(outcome.answer.data))
            : std::vector<std::string>();
        if (addresses.empty()) {
            host_.WriteEditText(Control::下载地址框, Utf8 {});
            TellRefusal(outcome.refusal == Refusal::None ? Outcome::Of(Refusal::Other) : outcome);
            return;
        }
        site_.media = {addresses, SiteReferrer, BrowserUserAgent, startSeconds};
        site_.mediaBvId = bvId_;
        site_.mediaCid = cid_;
        site_.mediaTitle = title_;
        site_.mediaPart = part_;
        host_.WriteEditText(Control::下载地址框, Utf8 {addresses.front()});
        host_.WritePlayerMedia(Control::播放器, site_.media);
    }

    void ShowComments(const Outcome& outcome)
    {
        if (outcome.refusal == Refusal::TooManyRequests)
            TellRefusal(outcome);
        comments_.paging.source = CommentSource::MainSite;
        comments_.paging.videoId = std::to_string(avNumber_);
        const CommentPage first = PageOf(outcome.answer, outcome.refusal, outcome.web, 1, host_, comments_);
        FollowFirstPage(host_, comments_, first, {host_.UnixTime(), host_.SteadyTime()});
    }

    Host& host_;
    MainSiteState& site_;
    CommentStore& comments_;
    bool told_ = false;
    std::uint64_t avNumber_ = 0;
    std::string bvId_; // of the part whose file is asked for
    std::uint64_t cid_ = 0;
    std::string title_;
    int part_ = 0;
};

} // namespace

const std::string DeviceIdRequest = ApiSite + "/x/frontend/finger/spi";
const std::string SigningKeyRequest = ApiSite + "/x/web-interface/nav";

std::string VideoDetailsRequest(const VideoPage& page)
{
    return ApiSite + ViewApi
        + (page.bvId.empty() ? "?aid=" + std::to_string(page.avNumber) : "?bvid=" + page.bvId);
}

std::string FileAddressRequest(
    const std::string& bvId, std::uint64_t cid, const Identity& identity, std::int64_t now, bool signedIn)
{
    QueryParameters parameters = {{"bvid", bvId}, {"cid", std::to_string(cid)}, {"qn", "80"}, {"fnval", "1"},
        {"fnver", "0"}, {"fourk", "0"}, {"platform", "html5"}, {"high_quality", "1"}};
    // A trial of the higher qualities, for a guest; a signed-in user has them by right.
    if (!signedIn)
        parameters.push_back({"try_look", "1"});
    return ApiSite + FileAddressApi + "?"
        + SignedQuery(parameters, MixinKey(identity.imageKey, identity.subKey), now);
}

std::string MainSiteCommentRequest(std::uint64_t avNumber, int page)
{
    return ApiSite + CommentApi + "?type=1&pn=" + std::to_string(page) + "&oid=" + std::to_string(avNumber)
        + "&sort=1";
}

std::optional<std::string> FreshFileAddress(
    Host& host, const Identity& identity, const Session& session, const std::string& bvId, std::uint64_t cid)
{
    if (bvId.empty())
        return std::nullopt;
    const std::string url = FileAddressRequest(bvId, cid, identity, host.UnixTime(), session.SignedIn());
    const ServiceAnswer answer
        = ReadServiceAnswer(host.HttpGet(WebRequest {url, HeaderFieldsFor(url, identity, session), true}));
    const std::vector<std::string> addresses = PeerNodesLast(ReadFileAddresses(answer.data));
    if (!answer.Succeeded() || addresses.empty())
        return std::nullopt;
    return addresses.front();
}

void PlayMainSitePage(Host& host, MainSiteState& site, CommentStore& comments, const PastedAddress& pasted)
{
    Play(host, site, comments).Run(pasted);
}

CommentPage LoadMainSiteCommentPage(Host& host, const MainSiteState& site, CommentStore& comments, int page)
{
    std::uint64_t avNumber = 0;
    std::from_chars(comments.paging.videoId.data(),
        comments.paging.videoId.data() + comments.paging.videoId.size(), avNumber);
    const std::string url = MainSiteCommentRequest(avNumber, page);
    const WebAnswer web
        = host.HttpGet(WebRequest {url, HeaderFieldsFor(url, site.identity, site.session), true});
    const ServiceAnswer answer = ReadServiceAnswer(web);
    return PageOf(answer, RefusalOf(answer), web, page, host, comments);
}
