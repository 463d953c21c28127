/*
 * Pins down how ScriptJson behaves as a JSON document that lives in a script engine under the name
 * da, with paths pasted into script expressions. Most tests build a document with Parsed, run
 * reads or writes on it, and compare the JSON that comes back. Two rules run through them: an
 * evaluation that fails gives an empty result instead of an exception, and text that arrives as
 * plain data is stored, not run. Copies of a document share its engine, while documents taken out
 * of it with GetObject or GetElementObject are separate.
 */
#include "shortvideo/json/ScriptJson.h"

#include <gtest/gtest.h>

namespace {

// a: the string x"y; n: 5; t: true; z: null; o: {k: [1, 2]}
const Gbk Sample = R"({"a":"x\"y","n":5,"t":true,"z":null,"o":{"k":[1,2]}})";

// A refused text is reported but does not stop the test, so the caller still gets a document back.
ScriptJson Parsed(const Gbk& json)
{
    ScriptJson document;
    EXPECT_TRUE(document.Parse(json)) << json;
    return document;
}

// Paths go into the script as they are, so a path can name a script global too.
bool GlobalExists(ScriptJson& document, const Gbk& name)
{
    // With the name "ran" the script reads da.missing||ran. No document here has a member called
    // missing, so the value falls through to the global, and an unknown global makes the
    // evaluation fail, which Has reports as false.
    return document.Has("missing||" + name);
}

TEST(ScriptJson, ReadsEveryKindOfMember)
{
    ScriptJson document = Parsed(Sample);
    struct Case {
        Gbk path;
        Gbk json;
        Gbk text;
        JsonType type;
        bool has;
    };
    // A null member and an absent one share a type and both count as not there, but only the null
    // one has JSON text. "missing.deeper" reads a member of undefined, so the evaluation itself
    // fails and the type is Other.
    for (const Case& c : {
             Case {"a", R"("x\"y")", "x\"y", JsonType::String, true},
             Case {"n", "5", "5", JsonType::Number, true},
             Case {"t", "true", "true", JsonType::Boolean, true},
             Case {"z", "null", "", JsonType::NullOrAbsent, false},
             Case {"o", R"({"k":[1,2]})", "[object Object]", JsonType::Object, true},
             Case {"o.k", "[1,2]", "1,2", JsonType::Array, true},
             Case {"o.k[1]", "2", "2", JsonType::Number, true},
             Case {"missing", "", "", JsonType::NullOrAbsent, false},
             Case {"missing.deeper", "", "", JsonType::Other, false},
         }) {
        EXPECT_EQ(document.GetJson(c.path), c.json) << c.path;
        EXPECT_EQ(document.GetText(c.path), c.text) << c.path;
        EXPECT_EQ(document.GetText(c.path, true), c.json) << c.path;
        EXPECT_EQ(document.GetType(c.path), c.type) << c.path;
        EXPECT_EQ(document.Has(c.path), c.has) << c.path;
    }
    EXPECT_EQ(document.GetNumber("n"), 5);
    // An absent member reads as 0, so a caller that must tell it from a stored 0 has to ask Has or
    // GetType.
    EXPECT_EQ(document.GetNumber("missing"), 0);
    EXPECT_EQ(document.GetType(), JsonType::Object);
}

TEST(ScriptJson, CountsAndListsMembers)
{
    ScriptJson document = Parsed(Sample);
    EXPECT_EQ(document.Count(), 5);
    EXPECT_EQ(document.Count("o"), 1);
    EXPECT_EQ(document.Count("o.k"), 2);
    // An absent member counts as -2, while a path that cannot be evaluated counts as 0, the same
    // as an empty container.
    EXPECT_EQ(document.Count("missing"), -2);
    EXPECT_EQ(document.Count("missing.deeper"), 0) << "a failed evaluation";

    // The old entry shows that ListKeys replaces the array's content and does not append to it.
    GbkArray names = {"left over"};
    EXPECT_EQ(document.ListKeys(names), 5);
    EXPECT_EQ(names, (GbkArray {"a", "n", "t", "z", "o"}));
    EXPECT_EQ(document.ListKeys(names, "o.k"), 2);
    EXPECT_EQ(names, (GbkArray {"0", "1"}));
    EXPECT_EQ(document.ListKeys(names, "missing"), 0);
    EXPECT_TRUE(names.empty());

    // The names behave like one comma-joined text: "a,b" falls into two names, and cutting
    // toJSONString out of "xtoJSONString" leaves "x". Two members therefore give three names.
    ScriptJson odd = Parsed(R"({"a,b":2,"xtoJSONString":1})");
    EXPECT_EQ(odd.ListKeys(names), 3) << "the prototype names are taken out as text";
    EXPECT_EQ(names, (GbkArray {"a", "b", "x"}));
}

TEST(ScriptJson, FollowsEachOperationsPathRule)
{
    // GetText, GetObject and Count accept a path that starts with a bracket, so they can index an
    // array root. GetJson and Has put a dot before the path, which is a syntax error in front of a
    // bracket.
    ScriptJson array = Parsed(R"([{"v":"first"},{"v":"second"}])");
    EXPECT_EQ(array.GetText("[1].v"), "second") << "bracket join";
    EXPECT_EQ(array.GetObject("[0]").ToJson(), R"({"v":"first"})");
    EXPECT_EQ(array.GetJson("[1].v"), "") << "plain join makes da.[1] and fails";
    EXPECT_FALSE(array.Has("[1]"));
    EXPECT_EQ(array.Count("[0]"), 1);
    EXPECT_EQ(array.GetType(), JsonType::Array);
    EXPECT_EQ(array.Count(), 2);

    // An empty path is not the root. Calls that take the root, such as GetType() and Count(),
    // leave the path out.
    ScriptJson document = Parsed(Sample);
    EXPECT_EQ(document.GetJson(""), "");
    EXPECT_EQ(document.GetText(""), "");
    EXPECT_FALSE(document.Has(""));
    EXPECT_EQ(document.GetObject("").ToJson(), "null");

    ScriptJson number = Parsed("12");
    EXPECT_EQ(number.GetText(""), "") << "an empty path reads nothing, even from a number root";
    EXPECT_EQ(number.GetJson(""), "");
    EXPECT_FALSE(number.Has(""));
    EXPECT_EQ(number.GetType(), JsonType::Number);
}

TEST(ScriptJson, ParseAcceptsOnlyJsonAndRunsNoneOfTheText)
{
    struct Case {
        Gbk json;
        bool accepted;
        Gbk back;
    };
    // The text "null" is valid JSON but counts as refused, whereas "false" is accepted. The cases
    // with quotes, backslashes and a line break would close a script string literal early if the
    // text were pasted in without escaping.
    for (const Case& c : {
             Case {"", false, "null"},
             Case {"null", false, "null"},
             Case {"{not json}", false, "null"},
             Case {"ran=1", false, "null"},
             Case {"'),ran=1,('", false, "null"},
             Case {"\\'),ran=1,(\\'", false, "null"},
             Case {"\"\n\");ran=1;(\"", false, "null"},
             Case {"[1,\"b\"]", true, "[1,\"b\"]"},
             Case {"\"it's\"", true, "\"it's\""},
             Case {"12.5", true, "12.5"},
             Case {"false", true, "false"},
         }) {
        ScriptJson document;
        EXPECT_EQ(document.Parse(c.json), c.accepted) << c.json;
        // A refused text leaves a null root, not the empty object a new document starts with.
        EXPECT_EQ(document.ToJson(), c.back) << c.json;
        EXPECT_FALSE(GlobalExists(document, "ran")) << c.json;
    }
}

TEST(ScriptJson, ATextEndsAtItsFirstZeroByte)
{
    ScriptJson document;
    // The length is given because a std::string made from the bare literal would already stop at
    // the zero: 7 bytes of JSON, the zero and the x make 9.
    EXPECT_TRUE(document.Parse(Gbk {std::string("{\"a\":1}\0x", 9)}));
    EXPECT_EQ(document.ToJson(), R"({"a":1})");
    // Values written later are cut in the same way as a parsed text.
    document.SetValue("b", Gbk {std::string("kept\0lost", 9)});
    document.Push(Gbk {std::string("in\0out", 6)}, "list");
    EXPECT_EQ(document.ToJson(), R"({"a":1,"b":"kept","list":["in"]})");
}

// Members that cannot be turned into a number or a text: an object whose conversions are not
// functions, and arrays nested deeper than the engine's native recursion allows.
TEST(ScriptJson, AReadThatFailsGivesTheEmptyResultAndNeverAborts)
{
    // Script turns an object into a number or text by calling valueOf or toString. With both set
    // to 0 there is nothing to call, and the conversion throws.
    const Gbk unconvertible = R"({"toString":0,"valueOf":0})";
    // The text of an array is made from the texts of its elements, so 900 nested arrays need 900
    // nested conversions.
    const Gbk deep = Gbk {std::string(900, '[') + std::string(900, ']')};
    for (const Gbk& value : {unconvertible, deep}) {
        ScriptJson document = Parsed("{\"x\":" + value + "}");
        EXPECT_EQ(document.GetNumber("x"), 0) << value.substr(0, 30);
        EXPECT_EQ(document.GetText("x"), "") << value.substr(0, 30);
        EXPECT_EQ(document.GetJson("x"), value) << "the member itself is still there as JSON";
        EXPECT_EQ(document.GetType("x"), value == deep ? JsonType::Array : JsonType::Object);

        ScriptJson array = Parsed("[" + value + "]");
        EXPECT_EQ(array.GetElementText(0), "") << value.substr(0, 30);
        // With the last argument true the element comes back as JSON, which needs no conversion to
        // text and so still works.
        EXPECT_EQ(array.GetElementText(0, {}, true), value);
        EXPECT_EQ(array.Count(), 1);
    }
}

TEST(ScriptJson, ParseStartsFromAFreshEngine)
{
    ScriptJson document;
    EXPECT_EQ(document.ToJson(), "{}");
    // The expression is run, so it creates the global leftOver as a side effect and stores its
    // value 5 in x.
    document.SetExpression("x", "leftOver=5");
    EXPECT_TRUE(GlobalExists(document, "leftOver"));

    // The copy shares the engine until Parse gives the document another one. The copy then still
    // holds the old engine and its content.
    ScriptJson copyBefore = document;
    document.Parse(R"({"fresh":1})");
    EXPECT_FALSE(GlobalExists(document, "leftOver"));
    EXPECT_EQ(document.ToJson(), R"({"fresh":1})");
    EXPECT_EQ(copyBefore.ToJson(), R"({"x":5})") << "a copy taken before keeps the old document";

    ScriptJson copyAfter = document;
    copyAfter.SetNumber("fresh", 2);
    EXPECT_EQ(document.GetJson("fresh"), "2") << "copies share one engine";

    ScriptJson other;
    EXPECT_FALSE(GlobalExists(other, "leftOver")) << "engines share no globals";
}

TEST(ScriptJson, SubDocumentsAreSnapshots)
{
    ScriptJson document = Parsed(Sample);
    ScriptJson o = document.GetObject("o");
    EXPECT_EQ(o.ToJson(), R"({"k":[1,2]})");
    // Replaces k in the taken-out document only, because GetObject made a new document from the
    // member's value.
    o.SetNumber("k", 7);
    EXPECT_EQ(document.GetJson("o"), R"({"k":[1,2]})");
    EXPECT_EQ(document.GetObject("missing").ToJson(), "null");

    ScriptJson replies = Parsed(R"([{"i":0},{"i":1},{"i":2}])");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(replies.GetElementObject(i).GetJson("i"), Gbk {std::to_string(i)});
    // Index 3 is one past the end and gives a document with a null root, which counts as -2 just
    // like an absent member.
    ScriptJson past = replies.GetElementObject(3);
    EXPECT_EQ(past.ToJson(), "null");
    EXPECT_EQ(past.GetJson("i"), "");
    EXPECT_EQ(past.Count(), -2);
}

TEST(ScriptJson, StoresPlainValuesAsExactlyTheirText)
{
    // Mixes what a string literal must escape: both kinds of quote, a backslash, a line break, and
    // a tail that would run as script if the quote before it closed the literal.
    const Gbk tricky = "it's a \\ and \"quotes\"\r\nnext line ');ran=1;('";
    ScriptJson document;
    document.SetValue("a", tricky);
    document.SetRoot(tricky);
    EXPECT_EQ(document.ToJson(), R"("it's a \\ and \"quotes\"\r\nnext line ');ran=1;('")");
    // SetRoot has turned the whole document into a string, so it must be an object again before it
    // can take members.
    document.Clear();
    document.SetValue("a", tricky);
    EXPECT_EQ(document.GetText("a"), tricky);
    document.Push(tricky, "list");
    // The true makes the text count as script, so the number 5 is stored and not the string "5".
    document.Push("5", "list", true);
    EXPECT_EQ(document.GetElementText(0, "list"), tricky);
    EXPECT_EQ(document.GetJson("list[1]"), "5");
    EXPECT_FALSE(GlobalExists(document, "ran"));

    const Gbk twoByte = "\x81\x5C\x81\x40"; // second bytes that look like a backslash and an @
    document.SetValue("b", twoByte);
    EXPECT_EQ(document.GetText("b"), twoByte);
    // In code page 936 a second byte starts at 40, so 81 cannot pair with the quote (27). The lead
    // byte becomes a question mark and the quote must survive.
    document.SetValue("c", "\x81'"); // a lead byte before a quote is no character
    EXPECT_EQ(document.GetText("c"), "?'");
}

TEST(ScriptJson, SettersAndResets)
{
    ScriptJson document;
    // An empty text given as script stores an empty object, not an empty string.
    document.SetValue("e", "", true);
    EXPECT_EQ(document.GetJson("e"), "{}");
    document.SetValue("sum", "1+2", true);
    EXPECT_EQ(document.GetJson("sum"), "3");
    document.SetExpression("twelve", "\"12\"");
    EXPECT_EQ(document.GetType("twelve"), JsonType::Number) << "eval reads the string's content once more";
    document.SetNumber("half", 0.5);
    EXPECT_EQ(document.GetText("half"), "0.5");
    // There is no member missing to hold deeper, so the write fails quietly and the document stays
    // as it was.
    document.SetValue("missing.deeper", "x");
    EXPECT_EQ(document.ToJson(), R"({"e":{},"sum":3,"twelve":12,"half":0.5})");

    document.SetRoot("12", true);
    EXPECT_EQ(document.ToJson(), "12");
    document.SetRoot("abc");
    EXPECT_EQ(document.ToJson(), "\"abc\"");
    // Reset acts on some types only. A string, a boolean and the value 3 leave the root alone,
    // while NullOrAbsent further down gives an empty object and not null.
    for (JsonType unchanged : {static_cast<JsonType>(3), JsonType::String, JsonType::Boolean})
        document.Reset(unchanged);
    EXPECT_EQ(document.ToJson(), "\"abc\"");
    document.Reset(JsonType::Array);
    EXPECT_EQ(document.ToJson(), "[]");
    document.Reset(JsonType::NullOrAbsent);
    EXPECT_EQ(document.ToJson(), "{}");
}

TEST(ScriptJson, ArraysGrowAndShrink)
{
    ScriptJson document = Parsed(R"({"o":{"k":1},"list":[10,20,30]})");
    document.Push("abc", "fresh");
    EXPECT_EQ(document.GetJson("fresh"), R"(["abc"])");
    document.Push("x", "o");
    EXPECT_EQ(document.GetJson("o"), R"(["x"])") << "an object member becomes a one-element array";

    struct Case {
        Gbk path;
        Gbk left;
    };
    // An index that is empty or not a number counts as 0 and removes the first element, and -1
    // removes the last. Without a member name or an index nothing happens. 4294967297 is 2^32 + 1:
    // cut to 32 bits it would become 1 and wrongly remove the 20.
    for (const Case& c : {Case {"list[1]", "[10,30]"}, Case {"list[]", "[20,30]"},
             Case {"list", "[10,20,30]"}, Case {"[1]", "[10,20,30]"}, Case {"list[9]", "[10,20,30]"},
             Case {"list[-1]", "[10,20]"}, Case {"list[99999999999]", "[10,20,30]"},
             Case {"list[4294967297]", "[10,20,30]"}, Case {"list[x]", "[20,30]"}}) {
        ScriptJson lists = Parsed(R"({"list":[10,20,30]})");
        lists.RemoveAtPath(c.path);
        EXPECT_EQ(lists.GetJson("list"), c.left) << c.path;
    }

    ScriptJson root = Parsed("[1,2,3]");
    root.RemoveElement(-1);
    EXPECT_EQ(root.ToJson(), "[1,2]");
    // The array has two elements, so writing index 3 leaves a gap at index 2, which JSON shows as
    // null.
    root.SetElement(3, "x");
    EXPECT_EQ(root.ToJson(), R"([1,2,null,"x"])");
    root.Push("4", {}, true);
    EXPECT_EQ(root.GetElementText(4), "4");
    EXPECT_EQ(root.GetElementText(3, {}, true), "\"x\"");

    ScriptJson notArray = Parsed(R"({"a":1})");
    // Pushing to a root that is not an array replaces it, so the member a is lost.
    notArray.Push("1", {}, true);
    EXPECT_EQ(notArray.ToJson(), "[1]");
}

// The member's text is data: removing an element never evaluates it, and a member that is not
// an array stays as it is.
TEST(ScriptJson, RemoveAtPathRunsNoneOfTheMembersText)
{
    struct Case {
        Gbk json;
        Gbk path;
    };
    // Each list holds something other than an array, partly text that would set a global or
    // overwrite keep if it were evaluated. The document must come back unchanged.
    for (const Case& c : {
             Case {R"({"list":"ran=1"})", "list[0]"},
             Case {R"({"list":"da.keep='pwned'","keep":"me"})", "list[3]"},
             Case {R"({"list":"\"ran=1\""})", "list[0]"},
             Case {R"({"list":{"0":"a","ran":1}})", "list[0]"},
             Case {R"({"list":12})", "list[0]"},
             Case {R"({"list":null})", "list[0]"},
         }) {
        ScriptJson document = Parsed(c.json);
        document.RemoveAtPath(c.path);
        EXPECT_EQ(document.ToJson(), c.json) << c.json;
        EXPECT_FALSE(GlobalExists(document, "ran")) << c.json;
    }

    // Removing the first element must keep the string and the nested array behind it as they were,
    // without running the string.
    ScriptJson nested = Parsed(R"({"o":{"list":[{"a":1},"ran=1",[2]]}})");
    nested.RemoveAtPath("o.list[0]");
    EXPECT_EQ(nested.ToJson(), R"({"o":{"list":["ran=1",[2]]}})");
    EXPECT_FALSE(GlobalExists(nested, "ran"));
}

TEST(ScriptJson, TextsCrossTheEngineInLocalText)
{
    ScriptJson document = Parsed("{\"name\":\"\xD6\xD0\",\"emoji\":\"\\ud83d\\ude00\"}"); // 中
    EXPECT_EQ(document.GetText("name"), "\xD6\xD0");
    EXPECT_EQ(document.GetJson("name"), "\"\xD6\xD0\"");
    EXPECT_EQ(document.GetText("emoji"), "??") << "one question mark per UTF-16 code unit";
    EXPECT_EQ(document.Count(), 2);
}

} // namespace
