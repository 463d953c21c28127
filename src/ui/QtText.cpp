/*
 * Converts between QString and text bytes in GBK or UTF-8, with UTF-16 units as the common form in
 * between.
 */
#include "ui/QtText.h"

#include "platform/conversion/TextConversion.h"

namespace {

QString FromWide(const std::u16string& units)
{
    // The explicit length keeps null units inside the text; a terminator would cut it there.
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

} // namespace

QString ToQString(const Text& text)
{
    return FromWide(MultiByteToWide(CodePage::Gbk, text));
}

Text FromQString(const QString& string)
{
    return WideToMultiByte(CodePage::Gbk,
        std::u16string_view(
            reinterpret_cast<const char16_t*>(string.utf16()), static_cast<size_t>(string.size())));
}

QString QStringFromUtf8(std::string_view utf8)
{
    return FromWide(MultiByteToWide(CodePage::Utf8, utf8));
}
