// What a document costs: its engine, parsing an answer, and stepping into a member.
#include "core/ScriptEngine.h"
#include "shortvideo/json/ScriptJson.h"

#include <benchmark/benchmark.h>

namespace {

// A detail answer of about 2 KB, shaped like the service's.
Text DetailAnswer()
{
    Text description;
    while (description.size() < 1500)
        description += "A line of the description\\n";
    return R"({"code":0,"message":"success","data":{"user":{"uid":1,"name":"someone","head_url":"https://i0.example/h.jpg"},)"
           R"("item":{"id":1175133,"upload_time":"2017-06-16 21:57:40","watched_num":12345,)"
           R"("video_playurl":"https://video.example/1175133.mp4","first_pic":"https://i0.example/c.jpg",)"
           R"("description":")"
        + description + R"("}}})";
}

// Create, run the set-up script, destroy.
void EngineLife(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateScriptEngine(ScriptJsonSetupScript().bytes));
}
BENCHMARK(EngineLife)->Unit(benchmark::kMicrosecond);

void DocumentLifeOnA2KBAnswer(benchmark::State& state)
{
    const Gbk answer {DetailAnswer()};
    for (auto _ : state) {
        ScriptJson document;
        document.Parse(answer);
        benchmark::DoNotOptimize(document.GetJson("message"));
    }
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(DocumentLifeOnA2KBAnswer)->Unit(benchmark::kMicrosecond);

void GetObjectOnA2KBAnswer(benchmark::State& state)
{
    ScriptJson document;
    document.Parse(Gbk {DetailAnswer()});
    for (auto _ : state)
        benchmark::DoNotOptimize(document.GetObject("data"));
}
BENCHMARK(GetObjectOnA2KBAnswer)->Unit(benchmark::kMicrosecond);

} // namespace
