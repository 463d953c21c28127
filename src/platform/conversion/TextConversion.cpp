#include "platform/conversion/TextConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

std::string_view UpToFirstZero(std::string_view bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

std::u16string_view UpToFirstZero(std::u16string_view units)
{
    return units.substr(0, units.find(u'\0'));
}

// Windows writes the code page's default character, the question mark, once for every UTF-16
// code unit it cannot map: twice for a character outside the basic plane. ICU's own substitution
// writes it once per character and skips default-ignorable characters altogether.
void QuestionMarkPerCodeUnit(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t length,
    UChar32, UConverterCallbackReason reason, UErrorCode* error)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    const std::string marks(static_cast<size_t>(length), '?');
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, marks.data(), length, 0, error);
}

// ICU's fallbacks for code page 936 are Windows' best-fit mappings (U+00C0 to the bytes of its
// lower-case letter, for instance) but for these halfwidth forms, which ICU writes as the control
// bytes 1B, 18, 1A, 19 and 09 and Windows as its default character.
constexpr std::array<char16_t, 5> UnitsWithoutWindowsMapping = {0xFFE9, 0xFFEA, 0xFFEB, 0xFFEC, 0xFFEE};

bool HasNoWindowsMapping(char16_t unit)
{
    return std::find(UnitsWithoutWindowsMapping.begin(), UnitsWithoutWindowsMapping.end(), unit)
        != UnitsWithoutWindowsMapping.end();
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// UTF-8 and CESU-8 with ICU's own substitutions: U+FFFD for each maximal invalid subsequence, and
// U+FFFD written for a lone surrogate.
Converter OpenConverter(const char* name)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &error));
    return U_SUCCESS(error) ? std::move(converter) : nullptr;
}

Converter OpenGbkConverter()
{
    Converter converter = OpenConverter("windows-936");
    if (!converter)
        return nullptr;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFallback(converter.get(), true);
    ucnv_setFromUCallBack(converter.get(), QuestionMarkPerCodeUnit, nullptr, nullptr, nullptr, &error);
    return U_SUCCESS(error) ? std::move(converter) : nullptr;
}

// Opening a converter loads its tables; one of each is kept per thread for the life of the thread.
UConverter* ConverterFor(unsigned codePage)
{
    thread_local const Converter gbk = OpenGbkConverter();
    thread_local const Converter utf8 = OpenConverter("UTF-8");
    switch (codePage) {
    case CodePage::Gbk:
    case CodePage::SystemAnsi: return gbk.get();
    case CodePage::Utf8: return utf8.get();
    }
    return nullptr;
}

UConverter* Cesu8Converter()
{
    thread_local const Converter cesu8 = OpenConverter("CESU-8");
    return cesu8.get();
}

// Every byte gives at most one code unit, in each of the three encodings.
std::u16string ToWide(UConverter* converter, std::string_view bytes)
{
    if (converter == nullptr)
        return {};
    bytes = UpToFirstZero(bytes);
    std::u16string units(bytes.size(), u'\0');
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    const int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
        bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    units.resize(static_cast<size_t>(length));
    return units;
}

std::string FromWide(UConverter* converter, std::u16string_view units)
{
    if (converter == nullptr)
        return {};
    std::string bytes(units.size() * static_cast<size_t>(ucnv_getMaxCharSize(converter)), '\0');
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    const int32_t length = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()),
        units.data(), static_cast<int32_t>(units.size()), &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

} // namespace

bool IsSupportedCodePage(unsigned codePage)
{
    return ConverterFor(codePage) != nullptr;
}

std::u16string MultiByteToWide(unsigned codePage, std::string_view bytes)
{
    return ToWide(ConverterFor(codePage), bytes);
}

std::u16string Cesu8ToWide(std::string_view bytes)
{
    return ToWide(Cesu8Converter(), bytes);
}

std::string WideToMultiByte(unsigned codePage, std::u16string_view units)
{
    std::u16string written(UpToFirstZero(units));
    if (codePage != CodePage::Utf8)
        std::replace_if(written.begin(), written.end(), HasNoWindowsMapping, u'?');
    return FromWide(ConverterFor(codePage), written);
}

Text Local(std::string_view utf8)
{
    return WideToMultiByte(CodePage::Gbk, MultiByteToWide(CodePage::Utf8, utf8));
}

std::string LocalToUtf8(std::string_view local)
{
    return WideToMultiByte(CodePage::Utf8, MultiByteToWide(CodePage::Gbk, local));
}
