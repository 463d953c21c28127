#include "shortvideo/text/Search.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/text/WholeCharacters.h"

#include <algorithm>

namespace {

size_t StartIndex(const Text& text, int start)
{
    return BoundaryAtOrAfter(text, static_cast<size_t>(std::max(start, 1) - 1));
}

Text WithQuoteMarks(const Text& marker)
{
    return ReplaceFrom(marker, 0, Local("#引号"), "\"", std::nullopt, true);
}

} // namespace

Text TextBefore(const Text& text, const Text& marker, int start, bool caseSensitive)
{
    const auto found = FindText(text, marker, StartIndex(text, start), caseSensitive);
    return found ? text.substr(0, *found) : Text();
}

Text TextBetween(const Text& text, const Text& left, const Text& right, int start, bool caseSensitive)
{
    const Text leftMarker = WithQuoteMarks(left);
    const Text rightMarker = WithQuoteMarks(right);
    const auto leftAt = FindText(text, leftMarker, StartIndex(text, start), caseSensitive);
    if (!leftAt)
        return {};
    const size_t from = *leftAt + leftMarker.size();
    const auto rightAt = FindText(text, rightMarker, from, caseSensitive);
    return rightAt ? text.substr(from, *rightAt - from) : Text();
}
