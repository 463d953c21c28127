#pragma once

#include <cstddef>
#include <string>

#include <optional>

// Finding and replacing in local text (code page 936) by whole characters: a match never begins
// on the second byte of a two-byte character, nor ends on its first. Positions and lengths count
// bytes. What the search helpers and the replacements share.

// Whether `byte` begins a two-byte character when a valid second byte follows it.
bool IsLeadByte(unsigned char byte);

// Bytes taken by the character that begins at `position`: two for a lead byte followed by a
// valid second byte, else one.
size_t CharacterLength(const std::string& text, size_t position);

// The first character boundary at or after `position`, or the text's length.
size_t BoundaryAtOrAfter(const std::string& text, size_t position);

// Where `find` first stands at or after `from` (a character boundary). Without `caseSensitive`
// ASCII letters match in either case. An empty `find` is never found.
std::optional<size_t> FindText(
    const std::string& text, const std::string& find, size_t from, bool caseSensitive);

// `text` with the occurrences of `find` at or after `from` (a character boundary) replaced, from
// left to right, never overlapping and never inside what a replacement put in; at most `count`
// of them when one is given.
std::string ReplaceFrom(const std::string& text, size_t from, const std::string& find,
    const std::string& replacement, std::optional<int> count, bool caseSensitive);
