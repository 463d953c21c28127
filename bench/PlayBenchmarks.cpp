// The local work of one Play, with canned answers and no network: the detail lookup, the
// comment loader at three sizes, the whole Play, and the floor of the same reads done with a
// native JSON library.
#include "ServiceAnswers.h"
#include "app/Program.h"
#include "comments/CommentPages.h"
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/ResponseText.h"
#include "support/Answers.h"
#include "support/FakeHost.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

void LookUpVideoDetailOnASuccessAnswer(benchmark::State& state)
{
    FakeHost host = HostAnswering(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUpVideoDetail(host, VideoPagePrefix + VideoId));
}
BENCHMARK(LookUpVideoDetailOnASuccessAnswer)->Unit(benchmark::kMillisecond);

void LoadCommentsOfAPage(benchmark::State& state)
{
    FakeHost host = HostAnswering(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CommentStore store;
        store.inUtf8 = false;
        AppendComments(host, store, LoadComments(host, host, VideoId).page);
        benchmark::DoNotOptimize(store);
        host.RemoveAllRows(Control::超级列表框1);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LoadCommentsOfAPage)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

void PlayWith20Comments(benchmark::State& state)
{
    FakeHost host = HostAnswering(20);
    GlobalState globals;
    for (auto _ : state)
        OnPlayClicked(host, globals);
}
BENCHMARK(PlayWith20Comments)->Unit(benchmark::kMillisecond);

// The floor: the same members read from the same answers, cleaned the same way, with a native
// JSON library instead of a script engine per document.
void PlayFloorWithNativeJson(benchmark::State& state)
{
    const Gbk detail = DecodeResponseText(DetailAnswer());
    const std::string replies = RepliesAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto root = nlohmann::json::parse(DetailAnswer(), nullptr, false);
        const auto& item = root["data"]["item"];
        benchmark::DoNotOptimize(WithoutDoubleQuotes(Gbk {item["video_playurl"].dump()}));
        benchmark::DoNotOptimize(WithoutDoubleQuotes(Gbk {item["first_pic"].dump()}));
        benchmark::DoNotOptimize(WithoutDoubleQuotes(Gbk {root["data"]["user"]["name"].dump()}));
        benchmark::DoNotOptimize(WithoutDoubleQuotes(Gbk {item["upload_time"].dump()}).substr(0, 10));
        benchmark::DoNotOptimize(item["watched_num"].dump());
        benchmark::DoNotOptimize(WithoutDoubleQuotes(Gbk {item["description"].dump()}));
        benchmark::DoNotOptimize(DecodeResponseText(detail.bytes));

        const auto page = nlohmann::json::parse(replies, nullptr, false);
        benchmark::DoNotOptimize(DecodeResponseText(replies));
        CommentStore store;
        for (const auto& reply : page["data"]["replies"]) {
            store.CommentTexts.push_back(WithoutDoubleQuotes(Gbk {reply["content"]["message"].dump()}).bytes);
            benchmark::DoNotOptimize(reply["floor"].dump());
            store.CommentAuthors.push_back(WithoutDoubleQuotes(Gbk {reply["member"]["uname"].dump()}).bytes);
            store.CommentAvatars.push_back(WithoutDoubleQuotes(Gbk {reply["member"]["avatar"].dump()}).bytes);
        }
        benchmark::DoNotOptimize(store);
    }
}
BENCHMARK(PlayFloorWithNativeJson)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
