// The local work of the comment list's pages and of its export, with canned answers and no
// network: a later page appended to a list that holds 2,000 comments against the first page of
// a Play, for both sections, and 10,000 comments exported as CSV and as JSON.
#include "ServiceAnswers.h"
#include "comments/CommentExport.h"
#include "comments/CommentPages.h"
#include "mainsite/MainSitePlay.h"
#include "platform/conversion/TextConversion.h"
#include "shortvideo/Comments.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint64_t AvNumber = 85440373;
constexpr int Listed = 2000;

WebAnswer Answered(const std::string& body)
{
    WebAnswer answer;
    answer.status = 200;
    answer.body = Body(body);
    return answer;
}

// A store that holds `rows` comments of the section, as pages before would have left it.
CommentStore StoreHolding(int rows, CommentSource source)
{
    CommentStore store;
    store.inUtf8 = source == CommentSource::MainSite;
    store.paging.source = source;
    store.paging.videoId = source == CommentSource::MainSite ? std::to_string(AvNumber) : VideoId;
    store.paging.complete = false;
    for (int row = 0; row < rows; ++row) {
        store.CommentTexts.push_back("好看！第 " + std::to_string(row) + " 条评论");
        store.CommentAuthors.push_back("评论的人");
        store.CommentAvatars.push_back("https://i0.example/face/1.jpg");
        store.facts.push_back({static_cast<std::uint64_t>(row + 1), std::to_string(row + 1), 1580377255, 3});
        store.paging.ids.insert(static_cast<std::uint64_t>(row + 1));
    }
    return store;
}

// Page `page` of 20 new comments of the section, appended to a list of `state.range(0)`.
void AppendPage(benchmark::State& state, CommentSource source, int page)
{
    const bool mainSite = source == CommentSource::MainSite;
    FakeHost host;
    host.AnswerWeb(mainSite ? MainSiteCommentRequest(AvNumber, page) : ReplyRequestAddress(VideoId, page),
        Answered(RepliesAnswer(20, page, 500000)));
    const MainSiteState site;
    const CommentStore before = StoreHolding(static_cast<int>(state.range(0)), source);
    CommentStore store;
    for (auto _ : state) {
        state.PauseTiming(); // the copy and the last page's store are no part of a page's work
        store = before;
        host.RemoveAllRows(Control::超级列表框1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mainSite
                ? AppendComments(host, store, LoadMainSiteCommentPage(host, site, store.paging.videoId, page))
                : AppendComments(
                    host, store, LoadCommentPage(host, store.paging.videoId, page, store.paging.ids)));
    }
}

BENCHMARK_CAPTURE(AppendPage, MainSiteFirstPage, CommentSource::MainSite, 1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AppendPage, MainSitePageAfterManyComments, CommentSource::MainSite, 101)
    ->Arg(Listed)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AppendPage, ShortVideoFirstPage, CommentSource::ShortVideo, 1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppendPage, ShortVideoPageAfterManyComments, CommentSource::ShortVideo, 101)
    ->Arg(Listed)
    ->Unit(benchmark::kMillisecond);

// From the store to the bytes of the file, 10,000 comments with texts of a realistic length.
void ExportComments(benchmark::State& state, ExportFormat format)
{
    CommentStore store = StoreHolding(10'000, CommentSource::MainSite);
    for (std::string& text : store.CommentTexts)
        text += "，这一段写得很好, 还有 \"引号\" 和换行\n第二行";
    for (auto _ : state) {
        const std::vector<ExportedComment> comments = ExportedComments(store);
        benchmark::DoNotOptimize(
            format == ExportFormat::Csv ? CommentsAsCsv(comments) : CommentsAsJson(comments));
    }
}
BENCHMARK_CAPTURE(ExportComments, Csv, ExportFormat::Csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportComments, Json, ExportFormat::Json)->Unit(benchmark::kMillisecond);

} // namespace
