/*
 * Pins down the edge cases of TextBefore and TextBetween: missing markers, empty results, start
 * positions, letter case and double-byte characters.
 */
#include "shortvideo/text/Search.h"
#include "platform/conversion/TextConversion.h"
#include "shortvideo/text/ResponseText.h"

#include <gtest/gtest.h>

namespace {

TEST(TextBefore, GivesWhatStandsBeforeTheMarker)
{
    EXPECT_EQ(TextBefore("list[3]", "[", 1, true), "list");
    EXPECT_EQ(TextBefore("[3]", "[", 1, true), "");
    EXPECT_EQ(TextBefore("list", "[", 1, true), "") << "no marker";
    // Positions count from 1, so the search begins at "b" and meets the "[" at 4; the result still
    // reaches back to the text's first character.
    EXPECT_EQ(TextBefore("a[b[c", "[", 3, true), "a[b") << "from a later start";
    EXPECT_EQ(TextBefore("aXbxc", "x", 0, false), "a") << "a start below 1 and no case";
    // The second byte, 0x5B, equals "[", so a bytewise search would stop there. The literal is
    // split because "a" would otherwise extend the hex escape.
    EXPECT_EQ(TextBefore("\x81\x5B"
                         "a[",
                  "[", 1, true),
        "\x81\x5B"
        "a")
        << "not inside a character";
}

TEST(TextBetween, GivesWhatStandsBetweenTheMarkers)
{
    EXPECT_EQ(TextBetween("a[12]b", "[", "]", 1, true), "12");
    EXPECT_EQ(TextBetween("a[12]b", "(", "]", 1, true), "") << "no left marker";
    EXPECT_EQ(TextBetween("a[12b", "[", "]", 1, true), "") << "no right marker";
    EXPECT_EQ(TextBetween("list[]", "[", "]", 1, true), "");
    EXPECT_EQ(TextBetween("x]a[1][2]", "[", "]", 1, true), "1") << "the right marker after the left";
    EXPECT_EQ(TextBetween("say \"hi\" now", GbkOf("#引号"), GbkOf("#引号"), 1, true), "hi");
}

} // namespace
