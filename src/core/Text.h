#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A text of the program: bytes in the local code page 936, ending at the first zero byte when it
// is handed to a conversion. Lengths and positions count bytes.
using Text = std::string;

// A counted sequence of bytes, possibly empty: HTTP bodies, picture files, UTF-16 buffers.
using Bytes = std::vector<unsigned char>;

// A growable array of texts that owns them.
using TextArray = std::vector<Text>;

// A text in UTF-8, for what has no code page to keep: the main site's answers and the messages
// about them. The window shows it as it stands.
struct Utf8 {
    std::string bytes;
    bool operator==(const Utf8&) const = default;
};

// At most `length` bytes of the UTF-8 text `text`, ending between two of its characters.
std::string CutBetweenCharacters(std::string text, std::size_t length);

// The white space of ASCII: space, tab, line feed, carriage return, form feed and vertical tab.
inline constexpr std::string_view AsciiSpace = " \t\n\r\f\v";

// `text` without the bytes of `leading` at its start and those of `trailing` at its end.
std::string_view Trimmed(std::string_view text, std::string_view leading, std::string_view trailing);

// The ASCII letters of `text` in lowercase, every other byte as it is.
std::string Lowercase(std::string_view text);

// The whole of `text` as a decimal number of its type; nothing for the empty text, a text with
// anything else in it, or a number beyond the type's range.
template <class Number> std::optional<Number> NumberIn(std::string_view text)
{
    Number value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
