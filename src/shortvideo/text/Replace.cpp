#include "shortvideo/text/Replace.h"

#include "shortvideo/text/WholeCharacters.h"

#include <algorithm>
#include <array>

Text ReplaceText(const Text& text, const Text& find, const std::optional<Text>& replacement,
    std::optional<int> start, std::optional<int> count, bool caseSensitive)
{
    const size_t from = BoundaryAtOrAfter(text, static_cast<size_t>(std::max(start.value_or(1), 1) - 1));
    return ReplaceFrom(text, from, find, replacement.value_or(Text()), count, caseSensitive);
}

Text BatchReplace(const Text& text, std::optional<int> count, std::optional<int> start,
    std::optional<bool> caseSensitive, const Text& find1, const Text& replacement1,
    const std::optional<Text>& find2, const std::optional<Text>& replacement2,
    const std::optional<Text>& find3, const std::optional<Text>& replacement3,
    const std::optional<Text>& find4, const std::optional<Text>& replacement4,
    const std::optional<Text>& find5, const std::optional<Text>& replacement5)
{
    const int startPosition = start.value_or(0) == 0 ? 1 : *start;
    const Text none;
    const std::array<std::pair<const Text&, const Text&>, 5> pairs = {{
        {find1, replacement1},
        {find2 ? *find2 : none, replacement2 ? *replacement2 : none},
        {find3 ? *find3 : none, replacement3 ? *replacement3 : none},
        {find4 ? *find4 : none, replacement4 ? *replacement4 : none},
        {find5 ? *find5 : none, replacement5 ? *replacement5 : none},
    }};

    Text working = text;
    for (const auto& [find, replacement] : pairs)
        working
            = ReplaceText(working, find, replacement, startPosition, count, caseSensitive.value_or(false));
    return working;
}

Text WithoutEvery(const Text& text, const Text& find)
{
    return ReplaceText(text, find, std::nullopt, std::nullopt, std::nullopt, true);
}

Text WithoutDoubleQuotes(const Text& json)
{
    return WithoutEvery(json, "\"");
}

Text WithLineBreaks(const Text& json)
{
    return BatchReplace(json, std::nullopt, std::nullopt, std::nullopt, "\\n", "\r\n");
}

Text ReadableText(const Text& json)
{
    return BatchReplace(json, std::nullopt, std::nullopt, std::nullopt, "\\n", "\r\n", Text("\""), Text());
}
