#pragma once

#include "platform/Text.h"

#include <string>

// A service answer as it arrives: UTF-8 bytes.
inline ByteSet Body(const std::string& utf8)
{
    return ByteSet(utf8.begin(), utf8.end());
}
