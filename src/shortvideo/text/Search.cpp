/*
 * Cuts pieces out of a text by searching for markers from a 1-based byte position. A missing
 * marker gives the empty text, which callers cannot tell from an empty piece.
 */
#include "shortvideo/text/Search.h"

#include "shortvideo/text/WholeCharacters.h"

#include <algorithm>

namespace {

size_t StartIndex(const Gbk& text, int start)
{
    return BoundaryAtOrAfter(text.bytes, static_cast<size_t>(std::max(start, 1) - 1));
}

Gbk WithQuoteMarks(const Gbk& marker)
{
    // Not ASCII, so it must be converted to match markers held in code page 936.
    static const Gbk quoteMark = GbkOf("#引号");
    return Gbk {ReplaceFrom(marker.bytes, 0, quoteMark.bytes, "\"", std::nullopt, true)};
}

} // namespace

Gbk TextBefore(const Gbk& text, const Gbk& marker, int start, bool caseSensitive)
{
    const auto found = FindText(text.bytes, marker.bytes, StartIndex(text, start), caseSensitive);
    return found ? Gbk {text.bytes.substr(0, *found)} : Gbk();
}

Gbk TextBetween(const Gbk& text, const Gbk& left, const Gbk& right, int start, bool caseSensitive)
{
    const Gbk leftMarker = WithQuoteMarks(left);
    const Gbk rightMarker = WithQuoteMarks(right);
    const auto leftAt = FindText(text.bytes, leftMarker.bytes, StartIndex(text, start), caseSensitive);
    if (!leftAt)
        return {};
    // The right marker is sought only past the left one, so both may be equal. In list[12] the
    // left bracket is at 4, the search resumes at 5 and yields 12.
    const size_t from = *leftAt + leftMarker.size();
    const auto rightAt = FindText(text.bytes, rightMarker.bytes, from, caseSensitive);
    return rightAt ? Gbk {text.bytes.substr(from, *rightAt - from)} : Gbk();
}
