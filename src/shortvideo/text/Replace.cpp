/*
 * Carries out replacements through ReplaceText, which turns a 1-based start into a byte index and
 * leaves the scan to ReplaceFrom. BatchReplace chains such calls, and the helpers after it only
 * fix the arguments. CommentDetails joins its pieces in code page 936 and converts once, at the
 * end.
 */
#include "shortvideo/text/Replace.h"

#include "shortvideo/text/WholeCharacters.h"

#include <algorithm>
#include <array>

Gbk ReplaceText(const Gbk& text, const Gbk& find, const std::optional<Gbk>& replacement,
    std::optional<int> start, std::optional<int> count, bool caseSensitive)
{
    // Clamping to 1 before subtracting keeps a zero or negative start from wrapping to a huge
    // size_t.
    const size_t from
        = BoundaryAtOrAfter(text.bytes, static_cast<size_t>(std::max(start.value_or(1), 1) - 1));
    return Gbk {
        ReplaceFrom(text.bytes, from, find.bytes, replacement.value_or(Gbk()).bytes, count, caseSensitive)};
}

Gbk BatchReplace(const Gbk& text, std::optional<int> count, std::optional<int> start,
    std::optional<bool> caseSensitive, const Gbk& find1, const Gbk& replacement1,
    const std::optional<Gbk>& find2, const std::optional<Gbk>& replacement2, const std::optional<Gbk>& find3,
    const std::optional<Gbk>& replacement3, const std::optional<Gbk>& find4,
    const std::optional<Gbk>& replacement4, const std::optional<Gbk>& find5,
    const std::optional<Gbk>& replacement5)
{
    const int startPosition = start.value_or(0) == 0 ? 1 : *start;
    const Gbk none;
    const std::array<std::pair<const Gbk&, const Gbk&>, 5> pairs = {{
        {find1, replacement1},
        {find2 ? *find2 : none, replacement2 ? *replacement2 : none},
        {find3 ? *find3 : none, replacement3 ? *replacement3 : none},
        {find4 ? *find4 : none, replacement4 ? *replacement4 : none},
        {find5 ? *find5 : none, replacement5 ? *replacement5 : none},
    }};

    Gbk working = text;
    // The count applies to each pair separately: with a count of 1, two pairs can make two
    // replacements.
    for (const auto& [find, replacement] : pairs)
        working
            = ReplaceText(working, find, replacement, startPosition, count, caseSensitive.value_or(false));
    return working;
}

Gbk WithoutEvery(const Gbk& text, const Gbk& find)
{
    return ReplaceText(text, find, std::nullopt, std::nullopt, std::nullopt, true);
}

Gbk WithoutDoubleQuotes(const Gbk& json)
{
    return WithoutEvery(json, "\"");
}

Gbk WithLineBreaks(const Gbk& json)
{
    return BatchReplace(json, std::nullopt, std::nullopt, std::nullopt, "\\n", "\r\n");
}

std::string CommentDetails(const Gbk& author, const Gbk& text)
{
    return Utf8Of(WithoutDoubleQuotes(author) + GbkOf("：") + "\r\n" + WithLineBreaks(text));
}

Gbk ReadableText(const Gbk& json)
{
    // Line breaks must come first: removing the quote from backslash, quote, n leaves backslash-n,
    // which a later line-break pass would wrongly convert.
    return BatchReplace(json, std::nullopt, std::nullopt, std::nullopt, "\\n", "\r\n", Gbk("\""), Gbk());
}
