#pragma once

#include "shortvideo/text/Gbk.h"

// Pieces of script source that the document writes into its engine's code.

// `text` as a single-quoted string literal that holds exactly the text up to its first zero byte.
Gbk QuotedLiteral(const Gbk& text);
// `value` itself when it is raw script source, its literal otherwise.
Gbk ValueSource(const Gbk& value, bool isRaw);
// A number as script source: integral values as plain digits, others in the shortest form that
// reads back as the same number.
Gbk NumberText(double number);
Gbk IndexText(int index);
// Whether `path` is member names joined by dots, with numeric indexes in brackets, such as
// data.item, replies[3].member or [0]; the empty path is one too.
bool IsPlainPath(const Gbk& path);
// The JSON text of `member`.
Gbk Stringify(const Gbk& member);
// A test whether `member` is an array.
Gbk IsArray(const Gbk& member);
