// Decoding of answers and the two conversion routines, on any bytes.
#include "FuzzInput.h"
#include "shortvideo/text/ResponseText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Gbk local = DecodeResponseText(bytes);
    Require(local.bytes.find('\0') == std::string::npos);

    for (const unsigned codePage : {65001u, 936u, 0u}) {
        const Bytes wide = TextToWide(bytes, codePage);
        Require(wide.size() >= 2 && wide.size() % 2 == 0);
        Require(wide[wide.size() - 1] == 0 && wide[wide.size() - 2] == 0);
        const std::string back = WideToText(wide, codePage);
        Require(back.find('\0') == std::string::npos);
    }
    // Text of code page 936 that came out of decoding reads back to the same text.
    Require(WideToText(TextToWide(local.bytes, 936), 936) == local.bytes);
    // And from UTF-8 and back, as it leaves the section and comes in again.
    Require(GbkOf(Utf8Of(local)) == local);
    return 0;
}
