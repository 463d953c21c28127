/*
 * Pins down the two replacing functions for text in code page 936, where a character takes one or
 * two bytes. BatchReplace runs several find and replacement pairs one after the other and ignores
 * letter case unless told otherwise. ReplaceText handles a single pair with an optional start and
 * count. Both the cleaning of descriptions and the cutting of a page prefix are checked with the
 * values they are used for.
 */
#include "shortvideo/text/Replace.h"

#include <gtest/gtest.h>

namespace {

const Gbk Quote = "\"";
// Two characters, a backslash and an n, as JSON text writes a line break.
const Gbk BackslashN = "\\n";
const Gbk LineBreak = "\r\n";

// The description's cleaning: backslash-n to a line break, then double quotes removed.
Gbk CleanDescription(const Gbk& json)
{
    // The three empty options are count, start and case. Leaving the case out makes the search
    // ignore it, which is why \N becomes a line break as well.
    return BatchReplace(json, std::nullopt, std::nullopt, std::nullopt, BackslashN, LineBreak, Quote, "");
}

// Takes out the quotes around a JSON string and those inside it alike, but not the backslash that
// escaped an inner one.
Gbk RemoveQuotes(const Gbk& json)
{
    return BatchReplace(json, std::nullopt, std::nullopt, std::nullopt, Quote, "");
}

struct Cleaning {
    const char* what;
    Gbk json;
    Gbk shown;
};

TEST(BatchReplace, CleansDescriptionsAsTheyAreShown)
{
    for (const Cleaning& c : {
             Cleaning {"a line break and quotes", "a\\n\"b\"", "a\r\nb"},
             Cleaning {"a capital N matches too", "\"x\\Ny\"", "x\r\ny"},
             Cleaning {"other escapes stay", R"("a\\tb\u00e9")", R"(a\\tb\u00e9)"},
             Cleaning {"a quote escape keeps its backslash", R"("a\"b")", "a\\b"},
             Cleaning {"the empty text", "", ""},
         })
        EXPECT_EQ(CleanDescription(c.json), c.shown) << c.what;
    EXPECT_EQ(RemoveQuotes(R"("a\"b")"), "a\\b");
}

TEST(BatchReplace, AppliesThePairsInOrderEachOnTheResultBefore)
{
    const auto none = std::nullopt;
    // The second pair also sees what the first one wrote: "abc" becomes "bbc" and then "ccc". In
    // the next line "aac" loses both of its a's, including the one that was a b.
    EXPECT_EQ(BatchReplace("abc", none, none, none, "a", "b", Gbk("b"), Gbk("c")), "ccc");
    EXPECT_EQ(BatchReplace("abc", none, none, none, "b", "a", Gbk("a"), Gbk("")), "c");
    EXPECT_EQ(BatchReplace("a-b", none, none, none, "", "", none, none, Gbk("-"), Gbk("+")), "a+b")
        << "an empty first pair changes nothing and the third still runs";
    EXPECT_EQ(BatchReplace("aAa", none, none, true, "a", "x"), "xAx") << "case given as sensitive";
    // BatchReplace takes the count before the start, while ReplaceText takes the start first.
    EXPECT_EQ(BatchReplace("aaaa", 1, none, none, "a", "x"), "xaaa") << "a count";
    EXPECT_EQ(BatchReplace("aaaa", none, 0, none, "a", "x"), "xxxx") << "start 0 means 1";
    EXPECT_EQ(BatchReplace("aaaa", none, 3, none, "a", "x"), "aaxx");
}

// One call of ReplaceText and its result. An empty replacement option deletes what was found, and
// start counts from 1.
struct Replacing {
    const char* what;
    Gbk text;
    Gbk find;
    std::optional<Gbk> replacement;
    std::optional<int> start;
    std::optional<int> count;
    bool caseSensitive;
    Gbk result;
};

TEST(ReplaceText, ReplacesFromLeftToRightWithoutRescanning)
{
    const Gbk prefix = "https://vc.bilibili.com/video/";
    const auto none = std::nullopt;
    // What was replaced is not searched again, so "a" to "aa" ends after one pass. In "aaa" the
    // first two letters match "aa" and the single one left over stays, which gives "ba". A start
    // of 2 in "abab" skips the first match but keeps its text in the result.
    for (const Replacing& c :
        {
            Replacing {
                "the page prefix is cut", prefix + "1175133", prefix, none, none, none, true, "1175133"},
            Replacing {"every occurrence is cut", prefix + "1" + prefix, prefix, none, none, none, true, "1"},
            Replacing {"a prefix in other letter case survives", "HTTPS://vc.bilibili.com/video/1", prefix,
                none, none, none, true, "HTTPS://vc.bilibili.com/video/1"},
            Replacing {
                "without case, ASCII letters fold", "AbC abc", "abc", Gbk("x"), none, none, false, "x x"},
            Replacing {"a replacement holding the find text is put in once", "aXa", "a", Gbk("aa"), none,
                none, true, "aaXaa"},
            Replacing {"occurrences do not overlap", "aaa", "aa", Gbk("b"), none, none, true, "ba"},
            Replacing {"the part before start is kept", "abab", "ab", Gbk("x"), 2, none, true, "abx"},
            Replacing {"a start below 1 counts as 1", "ab", "a", Gbk("x"), -4, none, true, "xb"},
            Replacing {"a start past the end replaces nothing", "ab", "a", Gbk("x"), 9, none, true, "ab"},
            Replacing {"count limits the replacements", "aaa", "a", Gbk("x"), none, 2, true, "xxa"},
            Replacing {"a count of 0 replaces nothing", "aaa", "a", Gbk("x"), none, 0, true, "aaa"},
            Replacing {"an empty find changes nothing", "abc", "", Gbk("x"), none, none, true, "abc"},
            Replacing {"the empty text", "", "a", Gbk("x"), none, none, true, ""},
        })
        EXPECT_EQ(ReplaceText(c.text, c.find, c.replacement, c.start, c.count, c.caseSensitive), c.result)
            << c.what;
}

TEST(ReplaceText, KeepsTwoByteCharactersWhole)
{
    // 81 5C is one character in code page 936, and its second byte is the backslash.
    const Gbk character = "\x81\x5C";
    // The bytes 81 5C 6E contain a backslash and an n side by side. A search by bytes would match
    // there and tear the character apart, so only the separate escape after it may be replaced.
    EXPECT_EQ(ReplaceText(character + "n\\n", "\\n", Gbk("\r\n"), std::nullopt, std::nullopt, false),
        character + "n\r\n");
    // 81 41 and 81 61 are two characters: a second byte that looks like a letter is not folded.
    EXPECT_EQ(ReplaceText("\x81\x41\x81\x61", "\x81\x61", Gbk("x"), std::nullopt, std::nullopt, false),
        "\x81\x41x");
    EXPECT_EQ(
        ReplaceText("\xD6\xD0\x22", "\x22", std::nullopt, std::nullopt, std::nullopt, true), "\xD6\xD0");
    EXPECT_EQ(ReplaceText("a\x81", "\x81", Gbk("x"), std::nullopt, std::nullopt, true), "ax")
        << "a lead byte at the end stands alone";
    // Searching with and without case must both respect character borders, so each check runs in
    // both modes.
    for (const bool caseSensitive : {true, false}) {
        EXPECT_EQ(
            ReplaceText("\x81\x40\x81\x40", "\x81", Gbk("x"), std::nullopt, std::nullopt, caseSensitive),
            "\x81\x40\x81\x40")
            << "a match may not end inside a character";
        // The literal is split because a b right after \xD0 would be read as one more hex digit.
        EXPECT_EQ(ReplaceText("a\xD6\xD0"
                              "b",
                      "a\xD6", std::nullopt, std::nullopt, std::nullopt, caseSensitive),
            "a\xD6\xD0"
            "b");
        EXPECT_EQ(
            ReplaceText("\xD6\xD0\xD6\xD0", "\xD6\xD0", Gbk("x"), std::nullopt, std::nullopt, caseSensitive),
            "xx");
    }
}

} // namespace
