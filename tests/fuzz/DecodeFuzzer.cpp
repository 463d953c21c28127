// Decoding of answers and the two conversion routines, on any bytes.
#include "FuzzInput.h"
#include "shortvideo/text/ResponseText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text bytes(reinterpret_cast<const char*>(data), size);
    const Text local = DecodeResponseText(bytes);
    Require(local.find('\0') == Text::npos);

    for (const unsigned codePage : {65001u, 936u, 0u}) {
        const Bytes wide = TextToWide(bytes, codePage);
        Require(wide.size() >= 2 && wide.size() % 2 == 0);
        Require(wide[wide.size() - 1] == 0 && wide[wide.size() - 2] == 0);
        const Text back = WideToText(wide, codePage);
        Require(back.find('\0') == Text::npos);
    }
    // Local text that came out of decoding reads back to the same local text.
    Require(WideToText(TextToWide(local, 936), 936) == local);
    return 0;
}
