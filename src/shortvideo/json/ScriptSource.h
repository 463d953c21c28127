#pragma once

#include "core/Text.h"

// Pieces of script source that the document writes into its engine's code.

// `text` as a single-quoted string literal that holds exactly the text up to its first zero byte.
Text QuotedLiteral(const Text& text);
// `value` itself when it is raw script source, its literal otherwise.
Text ValueSource(const Text& value, bool isRaw);
// A number as script source: integral values as plain digits, others in the shortest form that
// reads back as the same number.
Text NumberText(double number);
Text IndexText(int index);
// Whether `path` is member names joined by dots, with numeric indexes in brackets, such as
// data.item, replies[3].member or [0]; the empty path is one too.
bool IsPlainPath(const Text& path);
// The JSON text of `member`.
Text Stringify(const Text& member);
// A test whether `member` is an array.
Text IsArray(const Text& member);
