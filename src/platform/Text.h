#pragma once

#include <string>
#include <vector>

// A text of the program: bytes in the local code page 936, ending at the first zero byte when it
// is handed to a conversion. Lengths and positions count bytes.
using Text = std::string;

// A counted buffer of bytes, possibly empty: HTTP bodies, picture files, UTF-16 buffers.
using ByteSet = std::vector<unsigned char>;

// A growable array of texts that owns them. The program's arrays are one-based; entry k is
// element k - 1 here.
using TextArray = std::vector<Text>;
