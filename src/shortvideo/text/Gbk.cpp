/*
 * Both directions go through UTF-16, which is the common form between code page 936 and UTF-8.
 */
#include "shortvideo/text/Gbk.h"

#include "platform/conversion/TextConversion.h"

Gbk GbkOf(std::string_view utf8)
{
    return Gbk {WideToMultiByte(CodePage::Gbk, MultiByteToWide(CodePage::Utf8, utf8))};
}

std::string Utf8Of(const Gbk& text)
{
    return WideToMultiByte(CodePage::Utf8, MultiByteToWide(CodePage::Gbk, text.bytes));
}
