#pragma once

#include "shortvideo/text/Gbk.h"

#include <optional>

// Replaces the occurrences of `find` in `text`, found from left to right without overlap and
// never inside text that a replacement put in. Matches begin and end only on character boundaries
// of the local code page; without `caseSensitive` ASCII letters match in either case.
//   replacement: what an occurrence becomes; omitted, occurrences are deleted.
//   start: 1-based byte position where the search begins; omitted, 1. What stands before it is
//          kept as it is.
//   count: the most occurrences replaced; omitted, all of them.
// An empty `find` leaves the text unchanged.
Gbk ReplaceText(const Gbk& text, const Gbk& find, const std::optional<Gbk>& replacement,
    std::optional<int> start, std::optional<int> count, bool caseSensitive);

// Applies up to five find-and-replace pairs to `text`, one after the other, each on the result
// of the one before. A pair left out changes nothing; an omitted `start` (or 0) means 1, and an
// omitted `caseSensitive` means false.
Gbk BatchReplace(const Gbk& text, std::optional<int> count, std::optional<int> start,
    std::optional<bool> caseSensitive, const Gbk& find1, const Gbk& replacement1,
    const std::optional<Gbk>& find2 = std::nullopt, const std::optional<Gbk>& replacement2 = std::nullopt,
    const std::optional<Gbk>& find3 = std::nullopt, const std::optional<Gbk>& replacement3 = std::nullopt,
    const std::optional<Gbk>& find4 = std::nullopt, const std::optional<Gbk>& replacement4 = std::nullopt,
    const std::optional<Gbk>& find5 = std::nullopt, const std::optional<Gbk>& replacement5 = std::nullopt);

// The replacements the program makes, by what they mean.

// Every occurrence of `find` deleted, letters matched exactly.
Gbk WithoutEvery(const Gbk& text, const Gbk& find);

// A value in its JSON form with every double quote removed, the way the program shows service
// values: "a\"b" becomes a\b.
Gbk WithoutDoubleQuotes(const Gbk& json);

// Each escape backslash-n, in either letter case, turned into a line break (carriage return and
// line feed); other escapes stay as they are.
Gbk WithLineBreaks(const Gbk& json);

// A text meant for reading, in its JSON form, as the program shows it: line breaks as above, then
// every double quote removed.
Gbk ReadableText(const Gbk& json);

// What is shown beside a comment's row, in UTF-8: its author, every double quote removed, and its
// text in its JSON form with line breaks as above.
std::string CommentDetails(const Gbk& author, const Gbk& text);
