#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A text of the program: bytes in the local code page 936, ending at the first zero byte when it
// is handed to a conversion. Lengths and positions count bytes.
using Text = std::string;

// A counted sequence of bytes, possibly empty: HTTP bodies, picture files, UTF-16 buffers.
using Bytes = std::vector<unsigned char>;

// A growable array of texts that owns them.
using TextArray = std::vector<Text>;

// A text in UTF-8, for what has no code page to keep: the main site's answers and the messages
// about them. The window shows it as it stands.
struct Utf8 {
    std::string bytes;
    bool operator==(const Utf8&) const = default;
};

// At most `length` bytes of the UTF-8 text `text`, ending between two of its characters.
std::string CutBetweenCharacters(std::string text, std::size_t length);
