// Find and replace on any texts, counts, starts and letter cases.
#include "FuzzInput.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/Search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Gbk text {input.Next()};
    const Gbk find {input.Next()};
    const Gbk replacement {input.Next()};
    const int start = input.SmallNumber();
    const int count = input.SmallNumber();
    const bool caseSensitive = input.SmallNumber() % 2 == 0;

    const Gbk replaced = ReplaceText(text, find, replacement, start, count, caseSensitive);
    // Replacing a text with itself changes nothing only when case counts: ignoring case, finding
    // "a" in "A" would write "a".
    Require(ReplaceText(text, find, find, std::nullopt, std::nullopt, true) == text);
    // A count of 0 allows no replacement, so neither the start nor the absent replacement may
    // matter.
    Require(ReplaceText(text, find, std::nullopt, start, 0, caseSensitive) == text);
    if (find.empty())
        Require(replaced == text);

    // Swapping the two texts back and forth need not restore the original, so this call only has
    // to return.
    const Gbk batch = BatchReplace(text, count, start, caseSensitive, find, replacement, replacement, find);
    (void)batch;
    Require(WithoutDoubleQuotes(text).bytes.find('"') == std::string::npos);

    (void)TextBefore(text, find, start, caseSensitive);
    const Gbk between = TextBetween(text, find, replacement, start, caseSensitive);
    // What lies between two marks is a piece of the text and can't outgrow it.
    Require(between.size() <= text.size());
    return 0;
}
