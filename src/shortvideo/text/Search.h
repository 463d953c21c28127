#pragma once

#include "shortvideo/text/Gbk.h"

// Cutting a piece out of a text by its markers, by whole characters of code page 936. Positions
// are 1-based and count bytes.

// The text before the first `marker` at or after `start` (below 1 counts as 1); the empty text
// when there is none.
Gbk TextBefore(const Gbk& text, const Gbk& marker, int start, bool caseSensitive);

// The text between the first `left` at or after `start` and the first `right` after it; the
// empty text when either is missing. In both markers "#引号" stands for a double quote.
Gbk TextBetween(const Gbk& text, const Gbk& left, const Gbk& right, int start, bool caseSensitive);
