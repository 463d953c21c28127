/*
 * Converts answer bodies and texts between byte forms, with UTF-16 units laid out low byte first
 * whatever the machine's own order. TextToWide writes the terminating zero unit at which
 * WideToText stops reading.
 */
#include "shortvideo/text/ResponseText.h"

#include "platform/conversion/TextConversion.h"

namespace {

Bytes LittleEndianBytes(const std::u16string& units)
{
    Bytes bytes;
    bytes.reserve((units.size() + 1) * 2);
    for (const char16_t unit : units) {
        // The unit 0x4E2D is stored as 2D 4E.
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::u16string CodeUnits(const Bytes& wide)
{
    std::u16string units;
    units.reserve(wide.size() / 2);
    // An odd last byte is half a unit and is dropped.
    for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        const auto unit = static_cast<char16_t>(wide[i] | (wide[i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return units;
}

} // namespace

Gbk DecodeResponseText(std::string_view utf8)
{
    return GbkOf(utf8);
}

Bytes TextToWide(std::string_view text, std::optional<unsigned> codePage)
{
    const unsigned page = codePage.value_or(CodePage::Utf8);
    // Checked first so that an unknown page gives no bytes, while an empty text still gives its
    // terminator.
    if (!IsSupportedCodePage(page))
        return {};
    return LittleEndianBytes(MultiByteToWide(page, text));
}

std::string WideToText(const Bytes& wide, std::optional<unsigned> codePage)
{
    return WideToMultiByte(codePage.value_or(CodePage::SystemAnsi), CodeUnits(wide));
}

std::string BodyText(const Bytes& body)
{
    const std::string text(body.begin(), body.end());
    // Without a zero byte, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}
