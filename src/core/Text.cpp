/*
 * Byte-wise text helpers that ignore the locale; Trimmed gives a view into the caller's text,
 * which must outlive it.
 */
#include "core/Text.h"

#include <algorithm>

std::string CutBetweenCharacters(std::string text, std::size_t length)
{
    if (text.size() <= length)
        return text;
    // The byte at `end` is the first one dropped; while it continues a character, the cut moves
    // back.
    std::size_t end = length;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::string_view Trimmed(std::string_view text, std::string_view leading, std::string_view trailing)
{
    const std::size_t start = text.find_first_not_of(leading);
    if (start == std::string_view::npos)
        return {};
    text.remove_prefix(start);
    // When nothing is left, npos + 1 wraps to 0.
    return text.substr(0, text.find_last_not_of(trailing) + 1);
}

std::string Lowercase(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(
        lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}
