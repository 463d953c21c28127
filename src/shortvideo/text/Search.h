#pragma once

#include "core/Text.h"

// Cutting a piece out of a text by its markers, by whole characters of code page 936. Positions
// are 1-based and count bytes.

// The text before the first `marker` at or after `start` (below 1 counts as 1); the empty text
// when there is none.
Text TextBefore(const Text& text, const Text& marker, int start, bool caseSensitive);

// The text between the first `left` at or after `start` and the first `right` after it; the
// empty text when either is missing. In both markers "#引号" stands for a double quote.
Text TextBetween(const Text& text, const Text& left, const Text& right, int start, bool caseSensitive);
