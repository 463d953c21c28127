#pragma once

#include "core/Text.h"

#include <string>
#include <string_view>

// Conversions between byte texts of a code page and UTF-16, with the results of the Windows
// routines MultiByteToWideChar and WideCharToMultiByte called with flags 0.
namespace CodePage {
inline constexpr unsigned SystemAnsi = 0; // the program's local code page, 936
inline constexpr unsigned Gbk = 936;
inline constexpr unsigned Utf8 = 65001;
} // namespace CodePage

bool IsSupportedCodePage(unsigned codePage);

// The code units of `bytes` up to its first zero byte, read in `codePage`. Byte sequences that
// are not valid in the code page become U+FFFD, one for each maximal invalid subsequence. An
// unknown code page gives the empty result.
std::u16string MultiByteToWide(unsigned codePage, std::string_view bytes);

// The code units of CESU-8 `bytes` (UTF-8 in which each surrogate is written on its own, as the
// script engine writes its strings), up to the first zero byte.
std::u16string Cesu8ToWide(std::string_view bytes);

// The bytes of `units` up to its first zero code unit, written in `codePage`. A character that
// code page 936 cannot hold becomes one question mark per UTF-16 code unit; a lone surrogate
// becomes U+FFFD in UTF-8. An unknown code page gives the empty result.
std::string WideToMultiByte(unsigned codePage, std::u16string_view units);

// A literal written in UTF-8 in the source, such as a caption or a message, as local text.
Text Local(std::string_view utf8);

// A local text (code page 936) as UTF-8, for the libraries that take UTF-8.
std::string LocalToUtf8(std::string_view local);
