/*
 * Holds the conversions between UTF-16, UTF-8 and code page 936 to fixed results, with tables of
 * chosen cases and one run over the UTF-16 code units against a table read from a file. Local and
 * LocalToUtf8, which go between UTF-8 and code page 936, are checked the same way. In these cases
 * a zero ends the input, input that cannot be converted leaves a mark in the output, and an
 * unsupported code page gives an empty result.
 */
#include "platform/conversion/TextConversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

struct ToGbk {
    const char* what;
    std::u16string units;
    std::string bytes;
};

TEST(WideToMultiByte, WritesCodePage936AsWindowsDoes)
{
    for (const ToGbk& c :
        {
            ToGbk {"ASCII unchanged", u"abc 123", "abc 123"},
            ToGbk {"a Chinese character", u"\u4E2D", "\xD6\xD0"},
            ToGbk {"the euro sign is one byte", u"\u20AC", "\x80"},
            ToGbk {"an emoji gives a mark per code unit", u"a\U0001F600b", "a??b"},
            ToGbk {"an invisible character is marked, not dropped", u"a\u200Bb", "a?b"},
            ToGbk {"a lone surrogate", u"a\xD800z", "a?z"},
            ToGbk {"a replacement character", u"\uFFFD", "?"},
            ToGbk {"a fallback mapping is used", u"\u00C0", "\xA8\xA4"},
            ToGbk {"a halfwidth arrow has no character here", u"a\uFFE9\uFFEA\uFFEB\uFFEC\uFFEEb", "a?????b"},
            ToGbk {"a zero unit ends the input", std::u16string(u"ab\0cd", 5), "ab"},
            ToGbk {"nothing", u"", ""},
        }) {
        EXPECT_EQ(WideToMultiByte(CodePage::Gbk, c.units), c.bytes) << c.what;
        // SystemAnsi has to behave as code page 936 whatever the locale of the machine running the
        // test.
        EXPECT_EQ(WideToMultiByte(CodePage::SystemAnsi, c.units), c.bytes) << c.what;
    }
}

// Windows' own table for code page 936: the bytes it writes for every UTF-16 code unit.
std::vector<uint16_t> WindowsCodePage936()
{
    // A file that cannot be opened reads as no bytes, which the caller's check of the table size
    // catches.
    std::ifstream file(CP936_FROM_UTF16, std::ios::binary);
    const std::vector<unsigned char> bytes {std::istreambuf_iterator<char>(file), {}};
    std::vector<uint16_t> codes;
    // Each entry is two bytes, low byte first: D0 D6 in the file becomes 0xD6D0, the entry for
    // U+4E2D. The bound i + 1 keeps an odd last byte from being read as half an entry.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        codes.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return codes;
}

std::string BytesOf(uint16_t code)
{
    // Codes up to 0xFF are one byte, so 0x80 gives 80; larger ones are written lead byte first, so
    // 0xD6D0 gives D6 D0.
    if (code <= 0xFF)
        return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

TEST(WideToMultiByte, WritesEveryCodeUnitAsWindowsDoes)
{
    const std::vector<uint16_t> windows = WindowsCodePage936();
    ASSERT_EQ(windows.size(), 0x10000u);
    std::vector<std::string> differences;
    // Starts at 1 because a zero unit ends the input and would give nothing. The counter is wider
    // than 16 bits; a char16_t would wrap after 0xFFFF and the loop would not end.
    for (unsigned unit = 1; unit <= 0xFFFF; ++unit) {
        const std::string written
            = WideToMultiByte(CodePage::Gbk, std::u16string(1, static_cast<char16_t>(unit)));
        if (written != BytesOf(windows[unit])) {
            char line[48];
            std::snprintf(line, sizeof line, "U+%04X gives %zu bytes, Windows %04X", unit, written.size(),
                static_cast<unsigned>(windows[unit]));
            differences.push_back(line);
        }
    }
    EXPECT_THAT(differences, testing::IsEmpty());
}

struct FromUtf8 {
    const char* what;
    std::string bytes;
    std::u16string units;
};

TEST(MultiByteToWide, ReadsUtf8WithOneReplacementPerBadSequence)
{
    for (const FromUtf8& c : {
             // E4 B8 is a proper start of a three-byte character, so when x cuts it off the two
             // bytes count as one bad sequence. ED cannot be followed by A0, so in ED A0 80 each
             // byte is replaced on its own. The split literal keeps b from being read as a digit
             // of the \xFE escape.
             FromUtf8 {"ASCII", "abc", u"abc"},
             FromUtf8 {"a Chinese character", "\xE4\xB8\xAD", u"\u4E2D"},
             FromUtf8 {"an emoji becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
             FromUtf8 {"each stray byte is replaced",
                 "a\xFF\xFE"
                 "b",
                 u"a\uFFFD\uFFFDb"},
             FromUtf8 {"a cut sequence is replaced once", "a\xE4\xB8x", u"a\uFFFDx"},
             FromUtf8 {"an encoded surrogate is not UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
             FromUtf8 {"a zero byte ends the input", std::string("ab\0cd", 5), u"ab"},
             FromUtf8 {"nothing", "", u""},
         })
        EXPECT_EQ(MultiByteToWide(CodePage::Utf8, c.bytes), c.units) << c.what;
}

TEST(MultiByteToWide, ReadsCodePage936)
{
    EXPECT_EQ(MultiByteToWide(CodePage::Gbk, "a\xD6\xD0"), u"a\u4E2D");
    EXPECT_EQ(MultiByteToWide(CodePage::Gbk, "\x80"), u"\u20AC");
    EXPECT_EQ(MultiByteToWide(CodePage::Gbk, "a\x81"), u"a\uFFFD") << "a lead byte without its second byte";
}

TEST(WideToMultiByte, WritesUtf8WithLoneSurrogatesReplaced)
{
    EXPECT_EQ(WideToMultiByte(CodePage::Utf8, u"\u4E2D\U0001F600"), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // EF BF BD is U+FFFD in UTF-8; the same lone surrogate gives '?' in code page 936.
    EXPECT_EQ(WideToMultiByte(CodePage::Utf8, u"a\xD800"), "a\xEF\xBF\xBD");
}

TEST(Conversion, AnUnknownCodePageGivesNothing)
{
    EXPECT_FALSE(IsSupportedCodePage(1252));
    // Even plain ASCII gives nothing, so an empty result alone does not tell an unsupported code
    // page from empty input; IsSupportedCodePage does.
    EXPECT_EQ(MultiByteToWide(1252, "abc"), u"");
    EXPECT_EQ(WideToMultiByte(1252, u"abc"), "");
}

TEST(Local, WritesTheProgramsCaptionsInCodePage936)
{
    EXPECT_EQ(Local("发布者："), "\xB7\xA2\xB2\xBC\xD5\xDF\xA3\xBA");
    EXPECT_EQ(Local("未找到该视频！"), "\xCE\xB4\xD5\xD2\xB5\xBD\xB8\xC3\xCA\xD3\xC6\xB5\xA3\xA1");
    EXPECT_EQ(Local("未知 / 其他错误！"), "\xCE\xB4\xD6\xAA / \xC6\xE4\xCB\xFB\xB4\xED\xCE\xF3\xA3\xA1");
}

TEST(LocalToUtf8, IsTheInverseOfLocal)
{
    // The samples hold only characters that code page 936 has. Others would have become '?' on the
    // way in and could not come back.
    for (const char* utf8 : {"发布者：", "ascii", "", "€ and 中"})
        EXPECT_EQ(LocalToUtf8(Local(utf8)), utf8);
    EXPECT_EQ(LocalToUtf8("\xD6\xD0\x81"), "\xE4\xB8\xAD\xEF\xBF\xBD") << "a lead byte alone is no character";
}

} // namespace
