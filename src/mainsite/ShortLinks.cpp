/*
 * Turns a pasted address into a video page or a message of refusal. ReachVideoPage settles what it
 * can from the address alone and hands short links to FollowShortLink, which sends one request per
 * hop and judges each redirect target before asking it.
 */
#include "mainsite/ShortLinks.h"

#include "mainsite/Refusals.h"

namespace {

// Counts requests: a video named by the third answer is still reached, but a third answer that
// names another short link ends in refusal.
constexpr int ShortLinkHops = 3;

const Utf8 ShortLinkDead {"该短链接无效或已失效！"};
const Utf8 ShortLinkLeavesTheService {"该短链接指向服务以外的网站，已拒绝打开！"};
const Utf8 ShortLinkNotToAVideo {"该短链接指向的不是视频页面！"};
const Utf8 ShortLinkGoesOnAndOn {"该短链接跳转次数过多，已停止！"};

VideoReached Refused(const Utf8& message)
{
    return {std::nullopt, message};
}

VideoReached FollowShortLink(
    Network& network, const Identity& identity, const Session& session, std::string link)
{
    for (int hop = 0; hop < ShortLinkHops; ++hop) {
        // The request follows no redirect itself, so that each Location can be checked here first.
        // The header fields are built anew because they depend on the link asked.
        const WebAnswer answer
            = network.HttpGet(WebRequest {link, HeaderFieldsFor(link, identity, session), false});
        if (!answer.Answered())
            return Refused(MessageFor(Refusal::NoAnswer, answer.failure));
        // The status is not looked at: an answer without a Location counts as a dead link.
        if (answer.location.empty())
            return Refused(ShortLinkDead);
        // Must come before the link is replaced below, or the next hop would send a request to a
        // host outside the service.
        if (!IsServiceHost(HostOf(answer.location)))
            return Refused(ShortLinkLeavesTheService);
        const PastedAddress target = ReadPastedAddress(answer.location);
        if (target.kind == PageKind::Video)
            return {target.video, std::nullopt};
        if (target.kind == PageKind::Unsupported)
            return Refused(SectionNotSupported);
        if (target.kind != PageKind::ShortLink)
            return Refused(ShortLinkNotToAVideo);
        link = target.shortLink;
    }
    return Refused(ShortLinkGoesOnAndOn);
}

} // namespace

// Its extern declaration in the header gives this constant external linkage; a namespace-scope
// const is otherwise local to its file.
const Utf8 SectionNotSupported {"暂不支持番剧、影视和课程页面，请换一个视频页面的地址！"};

VideoReached ReachVideoPage(
    Network& network, const Identity& identity, const Session& session, const PastedAddress& pasted)
{
    if (pasted.kind == PageKind::Unsupported)
        return Refused(SectionNotSupported);
    if (pasted.kind == PageKind::ShortLink)
        return FollowShortLink(network, identity, session, pasted.shortLink);
    // Kinds other than Video come here too, and pass on pasted.video as it stands.
    return {pasted.video, std::nullopt};
}
