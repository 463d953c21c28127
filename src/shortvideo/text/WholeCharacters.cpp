/*
 * Walks code page 936 text from one character boundary to the next, so that half of a two-byte
 * character is never taken for a whole one. CharacterLength sets the step for every walk, FindText
 * tries a match at each boundary it lands on, and ReplaceFrom repeats FindText on the untouched
 * input while it builds its result apart. No state is kept between calls.
 */
#include "shortvideo/text/WholeCharacters.h"

#include <algorithm>

namespace {

bool IsTrailByte(unsigned char byte)
{
    // The range takes in ASCII letters and the lead bytes as well, so a byte's role is known only
    // by walking from a boundary.
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

char FoldAscii(char byte)
{
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Whether walking whole characters from `from`, a character boundary, reaches `position`.
bool IsBoundaryAfter(const std::string& text, size_t from, size_t position)
{
    // In the bytes 41 B0 A1 the walk from 0 goes to 1 and then 3, so a `find` of 41 B0, which ends
    // at 2, is refused.
    while (from < position)
        from += CharacterLength(text, from);
    return from == position;
}

// Whether `find` stands in `text` at `position`, a character boundary, and ends on one too. The
// second byte of a two-byte character is compared exactly even when it looks like an ASCII letter.
bool MatchesAt(const std::string& text, size_t position, const std::string& find, bool caseSensitive)
{
    if (text.size() - position < find.size() || !IsBoundaryAfter(text, position, position + find.size()))
        return false;
    for (size_t i = 0; i < find.size();) {
        const size_t length = CharacterLength(find, i);
        if (length == 1 && !caseSensitive) {
            if (FoldAscii(text[position + i]) != FoldAscii(find[i]))
                return false;
        } else if (text.compare(position + i, length, find, i, length) != 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace

bool IsLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

size_t CharacterLength(const std::string& text, size_t position)
{
    const bool twoBytes = position + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[position]))
        && IsTrailByte(static_cast<unsigned char>(text[position + 1]));
    return twoBytes ? 2 : 1;
}

size_t BoundaryAtOrAfter(const std::string& text, size_t position)
{
    // Bytes B0 A1 41 with position 1 give 2.
    size_t boundary = 0;
    while (boundary < position && boundary < text.size())
        boundary += CharacterLength(text, boundary);
    return std::min(boundary, text.size());
}

std::optional<size_t> FindText(
    const std::string& text, const std::string& find, size_t from, bool caseSensitive)
{
    if (find.empty())
        return std::nullopt;
    for (size_t position = from; position < text.size(); position += CharacterLength(text, position))
        if (MatchesAt(text, position, find, caseSensitive))
            return position;
    return std::nullopt;
}

std::string ReplaceFrom(const std::string& text, size_t from, const std::string& find,
    const std::string& replacement, std::optional<int> count, bool caseSensitive)
{
    std::string result = text.substr(0, from);
    size_t position = from;
    // Without a count all matches are replaced; a zero or negative count replaces none.
    for (int replaced = 0; !count || replaced < *count; ++replaced) {
        const auto found = FindText(text, find, position, caseSensitive);
        if (!found)
            break;
        result.append(text, position, *found - position).append(replacement);
        position = *found + find.size();
    }
    // A `from` past the end leaves `position` there, where append would throw without this limit.
    return result.append(text, std::min(position, text.size()));
}
