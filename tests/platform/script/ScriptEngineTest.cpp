/*
 * Checks the JavaScript engine that CreateScriptEngine makes from a set-up text. Later texts run
 * as global code in the same engine, so what one defines the next can use, and a result is asked
 * for as text, number or boolean. A text that fails gives the empty result of the form asked for
 * and leaves the engine usable. Engines share no state with one another.
 */
#include "core/ScriptEngine.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ScriptEngine> Engine(const Text& setup = "var ready=true")
{
    auto engine = CreateScriptEngine(setup);
    // EXPECT and not ASSERT, since ASSERT can only return from a function without a result.
    EXPECT_NE(engine, nullptr);
    return engine;
}

TEST(ScriptEngine, RunsTextsAsGlobalCodeAndGivesTheLastValue)
{
    auto engine = Engine();
    EXPECT_TRUE(engine->EvalBoolean("ready"));
    engine->AddCode("var count=2");
    engine->Eval("count=count+1");
    EXPECT_EQ(engine->EvalNumber("count"), 3);
    // The value of a loop is that of the last statement run in it, here the second assignment to
    // s.
    EXPECT_EQ(engine->EvalText("var s=''; for (var k in {a:1,b:2}) {s=s+k+',';}"), "a,b,");
    EXPECT_EQ(engine->EvalText("1; 'last'"), "last");
}

TEST(ScriptEngine, GivesEachResultFormAsTheEngineWritesIt)
{
    auto engine = Engine();
    struct Case {
        Text code;
        Text text;
        double number;
        bool boolean;
    };
    // Each code runs three times, once for each form. 'abc' and [1,2] are not numbers in
    // JavaScript and give 0; null gives an empty text, not "null".
    for (const Case& c : {
             Case {"undefined", "", 0, false},
             Case {"null", "", 0, false},
             Case {"'12'", "12", 12, true},
             Case {"'abc'", "abc", 0, true},
             Case {"1/4", "0.25", 0.25, true},
             Case {"1e21", "1e+21", 1e21, true},
             Case {"true", "true", 1, true},
             Case {"false", "false", 0, false},
             Case {"[1,2]", "1,2", 0, true},
         }) {
        EXPECT_EQ(engine->EvalText(c.code), c.text) << c.code;
        EXPECT_EQ(engine->EvalNumber(c.code), c.number) << c.code;
        EXPECT_EQ(engine->EvalBoolean(c.code), c.boolean) << c.code;
    }
    EXPECT_EQ(engine->EvalText("'\xD6\xD0'"), "\xD6\xD0") << "local text in and out";
    // Each half of the surrogate pair is written as its own question mark.
    EXPECT_EQ(engine->EvalText("'\\ud83d\\ude00'"), "??") << "an emoji is two code units";
}

TEST(ScriptEngine, AFailedTextGivesEmptyResultsAndTheEngineGoesOn)
{
    auto engine = Engine();
    for (const char* failing : {"syntax error (", "undefined.member", "throw 'x'", "missingGlobal"}) {
        EXPECT_EQ(engine->EvalText(failing), "") << failing;
        EXPECT_EQ(engine->EvalNumber(failing), 0) << failing;
        EXPECT_FALSE(engine->EvalBoolean(failing)) << failing;
        // AddCode has no result to check; that it did no harm shows in the sum after the loop.
        engine->AddCode(failing);
    }
    EXPECT_EQ(engine->EvalNumber("6*7"), 42);
}

TEST(ScriptEngine, AValueThatCannotBeConvertedGivesTheEmptyResult)
{
    auto engine = Engine();
    // 5001 arrays, one inside the other. The text of an array needs the text of its element, so
    // the conversion goes down all of them.
    engine->AddCode("var deep=[]; for (var i=0; i<5000; i++) deep=[deep]");
    for (const char* value : {"({toString:0,valueOf:0})", "({toString:function(){throw 'x'}})",
             "({valueOf:function(){throw 'x'}, toString:function(){throw 'x'}})", "deep"}) {
        EXPECT_EQ(engine->EvalText(value), "") << value;
        EXPECT_EQ(engine->EvalNumber(value), 0) << value;
        // An object counts as true without being converted, so this form works where the others
        // fail.
        EXPECT_TRUE(engine->EvalBoolean(value)) << value;
    }
    EXPECT_EQ(engine->EvalNumber("6*7"), 42);
}

TEST(ScriptEngine, EnginesShareNoGlobalsAndNoBuiltIns)
{
    auto first = Engine();
    first->AddCode("var mine=1; Object.prototype.extra=1; Array.prototype.push=null");
    auto second = Engine();
    EXPECT_FALSE(second->EvalBoolean("typeof mine != 'undefined'"));
    EXPECT_FALSE(second->EvalBoolean("'extra' in {}"));
    EXPECT_EQ(second->EvalNumber("var a=[]; a.push(1); a.length"), 1);
    EXPECT_TRUE(second->EvalBoolean("ready")) << "each engine ran the set-up itself";
    // The first engine is destroyed while the second is in use, which must go on working.
    first.reset();
    EXPECT_EQ(second->EvalNumber("1+1"), 2);
}

TEST(ScriptEngine, NoEngineWhenTheSetupCannotRun)
{
    // The first set-up cannot be parsed; the second parses and throws when run.
    EXPECT_EQ(CreateScriptEngine("syntax error ("), nullptr);
    EXPECT_EQ(CreateScriptEngine("throw new Error('no')"), nullptr);
}

} // namespace
