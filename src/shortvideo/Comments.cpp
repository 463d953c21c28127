/*
 * Requests one page of replies to a video and turns the JSON answer into a CommentsFound. The
 * first page and later ones share the address builder and PageOf but differ around them:
 * LoadComments parses the body even of an error answer, while LoadCommentPage returns before
 * parsing when the request failed, and afterwards drops comments the caller has. Text stays in GBK
 * through the JSON reading and becomes UTF-8 as it enters a Comment.
 */
#include "shortvideo/Comments.h"

#include "comments/CommentPages.h"
#include "comments/CommentStore.h"
#include "shortvideo/VideoDetail.h"
#include "shortvideo/json/ScriptJson.h"
#include "shortvideo/text/Gbk.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/ResponseText.h"

#include <algorithm>
#include <charconv>

namespace {

// The whole text must be one decimal number that fits 64 bits: "12" gives 12, while an empty text,
// "12a" or a number still in quotes gives nothing.
std::optional<std::int64_t> NumberOf(const Gbk& text)
{
    const std::string& digits = text.bytes;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

Gbk CommentText(ScriptJson& reply)
{
    ScriptJson content = reply.GetObject("content");
    return WithoutDoubleQuotes(content.GetJson("message"));
}

Gbk MemberField(ScriptJson& reply, const Gbk& field)
{
    ScriptJson member = reply.GetObject("member");
    return WithoutDoubleQuotes(member.GetJson(field));
}

// The reply, read from one document of it.
Comment CommentOf(ScriptJson& replies, int index)
{
    ScriptJson reply = replies.GetElementObject(index);
    // A field that does not read as a number becomes 0 instead of dropping the reply, and a
    // negative like count is raised to 0.
    return {
        .author = Utf8Of(MemberField(reply, "uname")),
        .text = Utf8Of(CommentText(reply)),
        .avatar = Utf8Of(MemberField(reply, "avatar")),
        .id = static_cast<std::uint64_t>(NumberOf(reply.GetJson("rpid")).value_or(0)),
        .time = KnownTime(NumberOf(reply.GetJson("ctime")).value_or(0)),
        .likes = std::max<std::int64_t>(NumberOf(reply.GetJson("like")).value_or(0), 0),
        .floor = Utf8Of(reply.GetJson("floor")),
    };
}

// Codes are compared as text, so a code outside these lists ends as Failed, even one that differs
// only in how it is written.
CommentOutcome OutcomeOfCode(const Gbk& code)
{
    using Outcome = CommentOutcome;
    if (code == "0")
        return Outcome::Comments;
    if (code == "-352" || code == "-412" || code == "-799")
        return Outcome::TooManyRequests;
    if (code == "12002" || code == "12061")
        return Outcome::Closed;
    return code == "-400" ? Outcome::PastTheEnd : Outcome::Failed;
}

// The comments of the answer, page `page` of the video's. The first page's replies are listed
// whatever else the answer says.
CommentsFound PageOf(const Gbk& answer, int page)
{
    ScriptJson root;
    root.Parse(answer);
    const Gbk code = root.GetJson("code");
    CommentsFound found;
    // An answer without a code is taken as "0" for now, so that its replies can still be listed;
    // the check on `count` below tells the two apart again.
    found.outcome = OutcomeOfCode(code.empty() ? Gbk("0") : code);
    if (page > 1 && found.outcome != CommentOutcome::Comments)
        return found;
    ScriptJson data = root.GetObject("data");
    ScriptJson pageCounts = data.GetObject("page");
    found.total = NumberOf(pageCounts.GetJson("count"));
    ScriptJson replies = data.GetObject("replies");
    const int count = replies.Count();
    // Such a page arrives with a code that reads as success, so it has to be caught before the
    // empty-page check, which would report NoReplies. The result is a new one, without the total.
    if (page > 1 && IsPageOfZeros(NumberOf(pageCounts.GetJson("num")), found.total, count))
        return {.outcome = CommentOutcome::NeedsSignIn};
    // Only an outcome of Comments is replaced: a first page with code "12002" and no replies stays
    // Closed. With no replies, an explicit "0" means NoReplies and a missing code means Failed.
    if (count < 1 && found.outcome == CommentOutcome::Comments)
        found.outcome = code.empty() ? CommentOutcome::Failed : CommentOutcome::NoReplies;
    for (int index = 0; index < count; ++index)
        found.comments.push_back(CommentOf(replies, index));
    return found;
}

Gbk LocalReplyRequestAddress(const Gbk& videoId, int page)
{
    return GbkOf(ReplyApi + "?type=5&pn=" + std::to_string(page) + "&oid=") + videoId + "&sort=1";
}

} // namespace

std::string ReplyRequestAddress(const std::string& videoId, int page)
{
    return Utf8Of(LocalReplyRequestAddress(GbkOf(videoId), page));
}

std::string CommentRequestFor(const std::string& address)
{
    return ReplyRequestAddress(VideoIdOf(address));
}

FirstComments LoadComments(Network& network, Clock& clock, const std::string& address)
{
    const Gbk videoId = GbkOf(VideoIdOf(address));
    // The body is kept on an error status because PageOf reads the service's own code from it.
    const Gbk answer = DecodeResponseText(
        BodyText(network.HttpGet(Utf8Of(LocalReplyRequestAddress(videoId, 1)), ErrorStatus::KeepsTheBody)));
    return {.source = CommentSource::ShortVideo,
        .videoId = Utf8Of(videoId),
        .keptInUtf8 = false,
        .page = PageOf(answer, 1),
        .answered = {clock.UnixTime(), clock.SteadyTime()}};
}

CommentsFound LoadCommentPage(
    Network& network, const std::string& videoId, int page, const std::unordered_set<std::uint64_t>& listed)
{
    const WebAnswer web = network.HttpGet(WebRequest {ReplyRequestAddress(videoId, page), {}, true});
    // Checked ahead of the general failure test, since only this result carries `retryAfter` to
    // the caller.
    if (web.status == 412)
        return {.outcome = CommentOutcome::TooManyRequests, .retryAfter = web.retryAfter};
    if (!web.Answered())
        return {};
    CommentsFound found = PageOf(DecodeResponseText(BodyText(web.body)), page);
    // A copy that grows with each comment kept, so repeats within the page go too: with 5 listed,
    // a page of 5, 7, 7 leaves a single 7. Replies whose id could not be read share id 0, so at
    // most one of them stays.
    std::unordered_set<std::uint64_t> held = listed;
    std::erase_if(
        found.comments, [&held](const Comment& comment) { return !held.insert(comment.id).second; });
    // The outcome and total are still those of the whole page, so `comments` can be empty here
    // while the outcome is Comments.
    return found;
}
