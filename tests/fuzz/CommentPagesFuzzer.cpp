// A list's first page and the pages after it, of either section, with any answers (any status,
// any Retry-After, any body) and any time passing between the scrolls, then exported both ways.
// Whatever came, the rows and every array of the store stay parallel, a later page lists no
// comment twice, no pause lasts longer than ten minutes, and the JSON export parses back to one
// object per row.
#include "FuzzInput.h"
#include "comments/CommentExport.h"
#include "comments/CommentPages.h"
#include "mainsite/MainSitePlay.h"
#include "platform/conversion/TextConversion.h"
#include "shortvideo/Comments.h"
#include "support/FakeHost.h"

#include <nlohmann/json.hpp>

#include <set>

namespace {

constexpr std::uint64_t AvNumber = 170001;

WebAnswer AnswerOf(FuzzInput& input)
{
    WebAnswer answer;
    answer.status = 200 + input.SmallNumber();
    if (const std::int64_t wait = input.Number(); wait > 0)
        answer.retryAfter = wait;
    const Text body = input.Next();
    answer.body = Bytes(body.begin(), body.end());
    return answer;
}

void RequireParallel(const CommentStore& store, FakeHost& host)
{
    const std::size_t rows = store.CommentTexts.size();
    Require(store.CommentAuthors.size() == rows && store.CommentAvatars.size() == rows
        && store.facts.size() == rows);
    Require(host.Rows().size() == rows);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool mainSite = input.SmallNumber() % 2 == 0;
    FakeHost host;
    CommentStore store;
    store.inUtf8 = mainSite;
    store.paging.source = mainSite ? CommentSource::MainSite : CommentSource::ShortVideo;
    store.paging.videoId = mainSite ? std::to_string(AvNumber) : "1175133";
    const int pages = 1 + std::abs(input.SmallNumber()) % 4;
    for (int page = 1; page <= pages; ++page) {
        const std::string url
            = mainSite ? MainSiteCommentRequest(AvNumber, page) : ReplyRequestAddress("1175133", page);
        host.AnswerWeb(url, AnswerOf(input));
    }
    std::set<std::uint64_t> listedIds;
    const CommentPageAsker ask = [&](int page) {
        const std::size_t before = store.CommentTexts.size();
        const CommentPage read = mainSite
            ? AppendComments(
                host, store, LoadMainSiteCommentPage(host, MainSiteState {}, store.paging.videoId, page))
            : AppendComments(host, store, LoadCommentPage(host, store.paging.videoId, page, store.paging.ids));
        RequireParallel(store, host);
        Require(store.CommentTexts.size() == before + static_cast<std::size_t>(read.added));
        for (std::size_t index = before; index < store.facts.size(); ++index) {
            const std::uint64_t id = store.facts[index].id;
            Require(id == 0 || listedIds.insert(id).second);
        }
        return read;
    };
    const CommentPage first = ask(1);
    FollowFirstPage(host, store, first, {host.UnixTime(), host.SteadyTime()});
    for (int scroll = 1; scroll < pages; ++scroll) {
        Require(store.paging.pausedUntil - host.UnixTime() <= 600);
        host.SetUnixTime(host.UnixTime() + 10 * std::abs(input.SmallNumber()));
        LoadNextPage(host, store, ask);
    }
    Require(store.paging.pausedUntil - host.UnixTime() <= 600);
    const std::vector<ExportedComment> comments = ExportedComments(store);
    const Bytes csv = CommentsAsCsv(comments);
    Require(csv.size() >= 3 && csv[0] == 0xEF && csv[1] == 0xBB && csv[2] == 0xBF);
    const Bytes json = CommentsAsJson(comments);
    const nlohmann::json parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    Require(parsed.is_array() && parsed.size() == comments.size());
    return 0;
}
