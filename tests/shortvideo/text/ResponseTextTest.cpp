/*
 * Checks the conversions between UTF-8, UTF-16 bytes and code page 936 text. The functions differ
 * in their defaults: TextToWide reads UTF-8 and WideToText writes 936 when no code page is given.
 */
#include "shortvideo/text/ResponseText.h"

#include <gtest/gtest.h>

namespace {

struct Decoding {
    const char* what;
    std::string utf8;
    Gbk local;
};

TEST(DecodeResponseText, TurnsUtf8AnswersIntoLocalText)
{
    for (const Decoding& c : {
             Decoding {"ASCII comes back unchanged", R"({"message":"success"})", R"({"message":"success"})"},
             Decoding {"a Chinese character", "\xE4\xB8\xAD", "\xD6\xD0"},
             Decoding {"an emoji becomes two question marks", "a\xF0\x9F\x98\x80z", "a??z"},
             Decoding {"bytes that are not UTF-8",
                 "a\xFF"
                 "b",
                 "a?b"},
             Decoding {"a zero byte ends the input", std::string("ab\0cd", 5), "ab"},
             Decoding {"the empty text", "", ""},
         })
        EXPECT_EQ(DecodeResponseText(c.utf8), c.local) << c.what;
}

TEST(TextToWide, GivesUtf16WithTheTerminatingUnit)
{
    // Each unit is stored low byte first, and the closing zero unit is part of the result, so even
    // an empty text gives two bytes.
    EXPECT_EQ(TextToWide("abc"), (Bytes {'a', 0, 'b', 0, 'c', 0, 0, 0}));
    EXPECT_EQ(TextToWide(""), (Bytes {0, 0}));
    EXPECT_EQ(TextToWide("\xE4\xB8\xAD"), (Bytes {0x2D, 0x4E, 0, 0})) << "UTF-8 when no code page is given";
    EXPECT_EQ(TextToWide("\xD6\xD0", 936), (Bytes {0x2D, 0x4E, 0, 0}));
    // Neither byte forms valid UTF-8 here, so each turns into the replacement character U+FFFD.
    EXPECT_EQ(TextToWide("\xD6\xD0"), (Bytes {0xFD, 0xFF, 0xFD, 0xFF, 0, 0})) << "936 bytes read as UTF-8";
    // Failure gives no bytes at all, not even the closing zero, which tells it apart from an empty
    // text.
    EXPECT_TRUE(TextToWide("abc", 1252).empty()) << "a code page that cannot be read";
}

TEST(WideToText, WritesTheUnitsUpToTheFirstZero)
{
    EXPECT_EQ(WideToText({0x2D, 0x4E, 'a', 0, 0, 0, 'b', 0}),
        "\xD6\xD0"
        "a")
        << "936 when no code page is given";
    EXPECT_EQ(WideToText({0x2D, 0x4E, 0, 0}, 65001), "\xE4\xB8\xAD");
    EXPECT_EQ(WideToText({0, 0}), "");
    EXPECT_EQ(WideToText({}), "");
    EXPECT_EQ(WideToText({'a', 0, 'b'}), "a") << "an odd last byte is no code unit";
}

} // namespace
