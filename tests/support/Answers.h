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

// Device ids in the shape the service hands them out: buvid3 a GUID and "infoc", buvid4 ending
// in base64 with its "+", "/" and "=" padding.
inline const std::string DeviceId3 = "3F2A9C1E-5B7D-4E60-A812-7C9D0E1F2A3B40617infoc";
inline const std::string DeviceId4
    = "A1B2C3D4-E5F6-0718-293A-4B5C6D7E8F9040617-026121904-q+3/Zm9vYmFyYmF6cXV4==";
// The ids a renewal hands out in their place.
inline const std::string RenewedDeviceId3 = "7E6D5C4B-3A29-1807-F6E5-D4C3B2A1908F52148infoc";
inline const std::string RenewedDeviceId4
    = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F052148-026121905-Qk9/b3Ryb290+Q==";

// The answer of the device-id request that hands out `buvid3` and `buvid4`.
inline std::string DeviceIdAnswer(
    const std::string& buvid3 = DeviceId3, const std::string& buvid4 = DeviceId4)
{
    return R"({"code":0,"message":"0","data":{"b_3":")" + buvid3 + R"(","b_4":")" + buvid4 + R"("}})";
}
