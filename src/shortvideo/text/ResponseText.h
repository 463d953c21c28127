#pragma once

#include "core/Text.h"
#include "shortvideo/text/Gbk.h"

#include <optional>
#include <string>
#include <string_view>

// A UTF-8 answer as a text of code page 936.
Gbk DecodeResponseText(std::string_view utf8);

// The text read in `codePage` (UTF-8 when omitted) as UTF-16 little-endian code units, the
// terminating zero unit included: abc gives 8 bytes, the empty text 2. An unknown code page
// gives no bytes at all.
Bytes TextToWide(std::string_view text, std::optional<unsigned> codePage = std::nullopt);

// The UTF-16 little-endian code units of `wide`, up to the first zero unit, written in
// `codePage` (the local code page when omitted).
std::string WideToText(const Bytes& wide, std::optional<unsigned> codePage = std::nullopt);

// The bytes of an answer's body as they came, up to the first zero byte.
std::string BodyText(const Bytes& body);
