// The text work of one Play: decoding an answer and cleaning a description.
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/ResponseText.h"

#include <benchmark/benchmark.h>

namespace {

// About 40 KB of an answer in UTF-8: mostly ASCII JSON with Chinese comment texts in it.
Text SampleAnswer()
{
    const Text reply = R"({"floor":12,"content":{"message":"好看！这个视频太棒了\n再来一个"},)"
                       R"("member":{"uname":"用户名","avatar":"https://i0.example/face.jpg"}},)";
    Text answer = R"({"code":0,"data":{"replies":[)";
    while (answer.size() < 40 * 1024)
        answer += reply;
    return answer + "]}}";
}

void DecodeResponseTextOf40KB(benchmark::State& state)
{
    const std::string answer = SampleAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeResponseText(answer));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(DecodeResponseTextOf40KB);

void BatchReplaceOf10KBDescription(benchmark::State& state)
{
    Gbk description = "\"";
    while (description.size() < 10 * 1024)
        description = description + DecodeResponseText("第一行\\n \\\"引号\\\" second line\\n");
    description = description + "\"";
    for (auto _ : state)
        benchmark::DoNotOptimize(BatchReplace(
            description, std::nullopt, std::nullopt, std::nullopt, "\\n", "\r\n", Gbk("\""), Gbk()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * description.size()));
}
BENCHMARK(BatchReplaceOf10KBDescription);

} // namespace
