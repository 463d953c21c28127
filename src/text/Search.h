#pragma once

#include "platform/Text.h"

#include <optional>

// Searching local text (code page 936) by whole characters: a match never begins on the second
// byte of a two-byte character, nor ends on its first. Positions and lengths count bytes.

// Whether `byte` begins a two-byte character when a valid second byte follows it.
bool IsLeadByte(unsigned char byte);

// Bytes taken by the character that begins at `position`: two for a lead byte followed by a
// valid second byte, else one.
size_t CharacterLength(const Text& text, size_t position);

// The first character boundary at or after `position`, or the text's length.
size_t BoundaryAtOrAfter(const Text& text, size_t position);

// Where `find` first stands at or after `from` (a character boundary). Without `caseSensitive`
// ASCII letters match in either case. An empty `find` is never found.
std::optional<size_t> FindText(const Text& text, const Text& find, size_t from, bool caseSensitive);

// The text before the first `marker` at or after the 1-based `start` (below 1 counts as 1); the
// empty text when there is none.
Text TextBefore(const Text& text, const Text& marker, int start, bool caseInsensitive);

// The text between the first `left` at or after the 1-based `start` and the first `right` after
// it; the empty text when either is missing. In both markers "#引号" stands for a double quote.
Text TextBetween(const Text& text, const Text& left, const Text& right, int start, bool caseInsensitive);
