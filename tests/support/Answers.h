#pragma once

#include "core/Text.h"

#include <string>

// `text` with its ASCII letters in capitals: a page address in other letter case.
inline Text InCapitals(Text text)
{
    for (char& character : text)
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    return text;
}

// A service answer as it arrives: UTF-8 bytes.
inline Bytes Body(const std::string& utf8)
{
    return Bytes(utf8.begin(), utf8.end());
}
