// Engines reused from one document to the next: whatever a document did, a later one sees
// exactly what it would see in a new engine.
#include "core/ScriptEngine.h"
#include "support/DocumentScript.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Texts the random script draws from. Some members carry names that also matter inside the engine,
// such as __proto__, toJSONString, v and ary, and the last two texts are not JSON, so refused
// documents occur too.
const std::vector<Gbk> Answers = {
    R"({"a":"x\"y","n":5,"t":true,"z":null,"o":{"k":[1,2]}})",
    R"([{"v":1},{"v":2},{"ary":"a","key":"k"}])",
    R"({"message":"success","data":{"item":{"v":"x","da":1},"replies":[{"ary":1},{"key":2}]},"list":[1,2,3]})",
    R"({"__proto__":{"polluted":1},"constructor":{"x":1},"toJSONString":"t","length":3})",
    "12",
    "\"text\"",
    "null",
    "not json",
    "ran=1",
};

// One generator feeds both the choice of operations and the choice of answers, so two runs with
// the same seed draw the same numbers and differ only in the reuse setting. That setting is global
// and stays as set after the return.
std::vector<Gbk> Transcript(unsigned seed, bool reuse)
{
    SetScriptEngineReuse(reuse);
    std::mt19937 random(seed);
    DocumentScript script([&random] { return static_cast<unsigned>(random()); },
        [&random] { return Answers[random() % Answers.size()]; });
    return script.Run(80);
}

TEST(EngineReuse, GivesEveryDocumentWhatANewEngineWouldGive)
{
    // The counter runs on across tests, so only its growth says something here.
    const long before = ScriptEnginesReused();
    for (unsigned seed = 0; seed < 300; ++seed) {
        const std::vector<Gbk> fresh = Transcript(seed, false);
        const std::vector<Gbk> reused = Transcript(seed, true);
        ASSERT_EQ(reused, fresh) << "seed " << seed;
    }
    SetScriptEngineReuse(true);
    // Without this check the comparison would also pass if reuse never took place.
    EXPECT_GT(ScriptEnginesReused() - before, 50) << "engines were in fact reused";
}

// What a document does with its engine through the set-up script's own names and through
// writes is not reused.
TEST(EngineReuse, AWriteOrAFailedTextKeepsTheEngineFromTheNextDocument)
{
    // Three kinds of trace: a new global, a changed prototype that other objects would inherit
    // from, and a new value for a name the engine uses itself.
    for (const char* expression : {"this.leak=1", "Object.prototype.polluted=1", "v=5"}) {
        {
            // The inner scope ends the writer before the next document asks for an engine.
            ScriptJson writer;
            writer.Parse(R"({"x":1})");
            writer.SetExpression("x", expression);
        }
        for (int document = 0; document < 10; ++document) {
            ScriptJson later;
            later.Parse("{}");
            EXPECT_EQ(later.GetText("missing||leak"), "") << expression;
            EXPECT_EQ(later.GetJson("polluted"), "") << expression;
            EXPECT_EQ(later.GetText("missing||v"), "") << expression;
        }
    }
    const long before = ScriptEnginesReused();
    {
        ScriptJson reader;
        reader.Parse(R"({"o":{"a":1,"b":2}})");
        EXPECT_EQ(reader.Count("o"), 2);
        GbkArray names;
        EXPECT_EQ(reader.ListKeys(names, "o"), 2);
    }
    ScriptJson next;
    next.Parse("[1]");
    EXPECT_GT(ScriptEnginesReused(), before) << "the engine of a document that only read is reused";
    EXPECT_EQ(next.GetText("missing||v"), "") << "the counter's loop variable is gone";
    EXPECT_EQ(next.GetText("missing||ary"), "") << "and the key lister's";
}

} // namespace
