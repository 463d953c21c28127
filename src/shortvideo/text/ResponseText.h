#pragma once

#include "core/Text.h"

#include <optional>

// A UTF-8 text as a text of the local code page 936.
Text DecodeResponseText(const Text& text);

// The text read in `codePage` (UTF-8 when omitted) as UTF-16 little-endian code units, the
// terminating zero unit included: abc gives 8 bytes, the empty text 2. An unknown code page
// gives no bytes at all.
Bytes TextToWide(const Text& text, std::optional<unsigned> codePage = std::nullopt);

// The UTF-16 little-endian code units of `wide`, up to the first zero unit, written in
// `codePage` (the local code page when omitted).
Text WideToText(const Bytes& wide, std::optional<unsigned> codePage = std::nullopt);

// The bytes of an answer's body as a text: a zero byte ends it.
Text BodyText(const Bytes& body);
