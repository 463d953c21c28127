/*
 * Replaces text in two-byte encoded strings, for one pair of find and replacement or for up to
 * five in a row. ReplaceText copies its input into a new text character by character, putting in
 * the replacement where MatchesAt agrees. BatchReplace hands each pair's result to the next
 * ReplaceText call, so the order of the pairs matters.
 */
#include "text/Replace.h"

#include <algorithm>
#include <array>

namespace {

bool IsLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

// Bytes taken by the character that begins at `position`: two for a lead byte with a byte after
// it, else one.
size_t CharacterLength(const Text& text, size_t position)
{
    const bool twoBytes
        = IsLeadByte(static_cast<unsigned char>(text[position])) && position + 1 < text.size();
    return twoBytes ? 2 : 1;
}

char FoldAscii(char byte)
{
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Whether `find` stands in `text` at `position`, a character boundary. The second byte of a
// two-byte character is compared exactly even when it looks like an ASCII letter.
bool MatchesAt(const Text& text, size_t position, const Text& find, bool caseSensitive)
{
    // ReplaceText keeps `position` below the text's size, so the subtraction cannot wrap.
    if (text.size() - position < find.size())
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

Text ReplaceText(const Text& text, const Text& find, const std::optional<Text>& replacement,
    std::optional<int> start, std::optional<int> count, bool caseSensitive)
{
    if (find.empty())
        return text;
    // An absent, zero or negative start gives offset 0. A start inside a two-byte character takes
    // effect at the next boundary: with B0 A1 41 and start 2, the loop steps from 0 to 2 and first
    // tries a match there.
    const size_t searchFrom = static_cast<size_t>(std::max(start.value_or(1), 1) - 1);
    const Text& putIn = replacement ? *replacement : Text();
    int replaced = 0;

    Text result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        const bool mayReplace = !count || replaced < *count;
        if (position >= searchFrom && mayReplace && MatchesAt(text, position, find, caseSensitive)) {
            result += putIn;
            // Going on behind the match keeps matches from overlapping: "aaa" with "aa" replaced
            // by "b" gives "ba".
            position += find.size();
            ++replaced;
            continue;
        }
        const size_t length = CharacterLength(text, position);
        result.append(text, position, length);
        position += length;
    }
    return result;
}

Text BatchReplace(const Text& text, std::optional<int> count, std::optional<int> start,
    std::optional<bool> caseSensitive, const Text& find1, const Text& replacement1,
    const std::optional<Text>& find2, const std::optional<Text>& replacement2,
    const std::optional<Text>& find3, const std::optional<Text>& replacement3,
    const std::optional<Text>& find4, const std::optional<Text>& replacement4,
    const std::optional<Text>& find5, const std::optional<Text>& replacement5)
{
    const int startPosition = start.value_or(0) == 0 ? 1 : *start;
    // Needs a name because `pairs` holds references to it. As a find it makes ReplaceText return
    // the text unchanged; as a replacement it deletes the matches.
    const Text none;
    const std::array<std::pair<const Text&, const Text&>, 5> pairs = { {
        { find1, replacement1 },
        { find2 ? *find2 : none, replacement2 ? *replacement2 : none },
        { find3 ? *find3 : none, replacement3 ? *replacement3 : none },
        { find4 ? *find4 : none, replacement4 ? *replacement4 : none },
        { find5 ? *find5 : none, replacement5 ? *replacement5 : none },
    } };

    Text working = text;
    // Count and start apply anew to each pair, on the text as changed so far: "a" to "b", then "b"
    // to "c", turns "a" into "c".
    for (const auto& [find, replacement] : pairs)
        working
            = ReplaceText(working, find, replacement, startPosition, count, caseSensitive.value_or(false));
    return working;
}
