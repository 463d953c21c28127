#include "shortvideo/Comments.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/VideoDetail.h"
#include "shortvideo/json/ScriptJson.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/ResponseText.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr Control List = Control::超级列表框1;

std::optional<std::int64_t> NumberOf(const Text& digits)
{
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

Text CommentText(ScriptJson& replies, int index)
{
    ScriptJson content = replies.GetElementObject(index).GetObject("content");
    return WithoutDoubleQuotes(content.GetJson("message"));
}

Text MemberField(ScriptJson& replies, int index, const Text& field)
{
    ScriptJson member = replies.GetElementObject(index).GetObject("member");
    return WithoutDoubleQuotes(member.GetJson(field));
}

std::uint64_t IdOf(ScriptJson& replies, int index)
{
    return static_cast<std::uint64_t>(NumberOf(replies.GetElementObject(index).GetJson("rpid")).value_or(0));
}

// What the export and the paging keep of the reply, read from one document of it.
CommentFacts FactsOf(ScriptJson& replies, int index, const Text& floor)
{
    ScriptJson reply = replies.GetElementObject(index);
    return {static_cast<std::uint64_t>(NumberOf(reply.GetJson("rpid")).value_or(0)), floor,
        KnownTime(NumberOf(reply.GetJson("ctime")).value_or(0)),
        std::max<std::int64_t>(NumberOf(reply.GetJson("like")).value_or(0), 0)};
}

CommentPage::Outcome OutcomeOfCode(const Text& code)
{
    using Outcome = CommentPage::Outcome;
    if (code == "0")
        return Outcome::Comments;
    if (code == "-352" || code == "-412" || code == "-799")
        return Outcome::TooManyRequests;
    if (code == "12002" || code == "12061")
        return Outcome::Closed;
    return code == "-400" ? Outcome::PastTheEnd : Outcome::Failed;
}

// The Play lists its page whole; a page asked for later leaves out the comments that the list
// holds already, since the service's pages move while people write and repeat earlier ones past
// the end.
enum class Listing { Whole, NewOnes };

// Adds a row and the store's entries for each comment of the answer, as the first page's are
// added.
CommentPage AppendPage(Host& host, CommentStore& store, const Text& answer, int page, Listing listing)
{
    ScriptJson root;
    root.Parse(answer);
    const Text code = root.GetJson("code");
    CommentPage read;
    read.outcome = OutcomeOfCode(code.empty() ? "0" : code);
    // The first page's replies are listed whatever else the answer says.
    if (page > 1 && read.outcome != CommentPage::Outcome::Comments)
        return read;
    ScriptJson data = root.GetObject("data");
    ScriptJson pageCounts = data.GetObject("page");
    read.total = NumberOf(pageCounts.GetJson("count"));
    ScriptJson replies = data.GetObject("replies");
    const int count = replies.Count();
    if (page > 1 && IsPageOfZeros(NumberOf(pageCounts.GetJson("num")), read.total, count))
        return {.outcome = CommentPage::Outcome::NeedsSignIn};
    if (count < 1 && read.outcome == CommentPage::Outcome::Comments)
        read.outcome = code.empty() ? CommentPage::Outcome::Failed : CommentPage::Outcome::NoReplies;
    // Each field is taken from a new document of its reply, and the text twice, on purpose: every
    // read stands alone, as the loader has always read the service's answers.
    for (int index = 0; index < count; ++index) {
        if (listing == Listing::NewOnes && store.paging.ids.contains(IdOf(replies, index)))
            continue;
        const int row = host.AddRow(List);
        store.CommentTexts.push_back(CommentText(replies, index));
        const Text floor = replies.GetElementObject(index).GetJson("floor");
        host.SetCellText(List, row, 0, floor);
        host.SetCellText(List, row, 1, CommentText(replies, index));
        store.CommentAuthors.push_back(MemberField(replies, index, "uname"));
        store.CommentAvatars.push_back(MemberField(replies, index, "avatar"));
        store.facts.push_back(FactsOf(replies, index, floor));
        store.paging.ids.insert(store.facts.back().id);
        ++read.added;
    }
    return read;
}

} // namespace

Text ReplyRequestAddress(const Text& videoId, int page)
{
    return "https://" + ReplyApiHost + "/x/v2/reply?type=5&pn=" + std::to_string(page) + "&oid=" + videoId
        + "&sort=1";
}

Text CommentRequestFor(const Text& address)
{
    return ReplyRequestAddress(VideoIdOf(address));
}

void LoadComments(Host& host, CommentStore& store, const Text& address)
{
    const Text videoId = VideoIdOf(address);
    const Text answer
        = DecodeResponseText(BodyText(host.HttpGet(ReplyRequestAddress(videoId), ErrorStatus::KeepsTheBody)));
    store.paging.source = CommentSource::ShortVideo;
    store.paging.videoId = videoId;
    const CommentPage first = AppendPage(host, store, answer, 1, Listing::Whole);
    FollowFirstPage(host, store, first, {host.UnixTime(), host.SteadyTime()});
}

CommentPage LoadCommentPage(Host& host, CommentStore& store, int page)
{
    const WebAnswer web
        = host.HttpGet(WebRequest {LocalToUtf8(ReplyRequestAddress(store.paging.videoId, page)), {}, true});
    if (web.status == 412)
        return {.outcome = CommentPage::Outcome::TooManyRequests, .retryAfter = web.retryAfter};
    if (!web.Answered())
        return {};
    return AppendPage(host, store, DecodeResponseText(BodyText(web.body)), page, Listing::NewOnes);
}
