#include "platform/TextConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr UChar32 ReplacementCharacter = 0xFFFD;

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

Converter OpenConverter(const char* name)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &error));
    return U_SUCCESS(error) ? std::move(converter) : nullptr;
}

Converter OpenGbkConverter()
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter = OpenConverter("windows-936");
    if (!converter)
        return nullptr;
    ucnv_setFallback(converter.get(), true);
    ucnv_setFromUCallBack(converter.get(), QuestionMarkPerCodeUnit, nullptr, nullptr, nullptr, &error);
    return U_SUCCESS(error) ? std::move(converter) : nullptr;
}

// Opening a converter loads its tables; one per thread is kept for the life of the thread.
UConverter* GbkConverter()
{
    thread_local Converter converter = OpenGbkConverter();
    return converter.get();
}

bool IsGbk(unsigned codePage)
{
    return codePage == CodePage::Gbk || codePage == CodePage::SystemAnsi;
}

std::u16string Utf8ToWide(std::string_view bytes)
{
    std::u16string units(bytes.size(), u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, bytes.data(),
        static_cast<int32_t>(bytes.size()), ReplacementCharacter, nullptr, &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    units.resize(static_cast<size_t>(length));
    return units;
}

std::string WideToUtf8(std::u16string_view units)
{
    std::string bytes(units.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(bytes.data(), static_cast<int32_t>(bytes.size()), &length, units.data(),
        static_cast<int32_t>(units.size()), ReplacementCharacter, nullptr, &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

std::u16string ToWide(UConverter* converter, std::string_view bytes)
{
    if (converter == nullptr)
        return {};
    std::u16string units(bytes.size(), u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
        bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)
        return {};
    units.resize(static_cast<size_t>(length));
    return units;
}

std::string WideToGbk(std::u16string_view input)
{
    UConverter* converter = GbkConverter();
    if (converter == nullptr)
        return {};
    std::u16string units(input);
    std::replace_if(units.begin(), units.end(), HasNoWindowsMapping, u'?');
    std::string bytes(units.size() * 2, '\0');
    UErrorCode error = U_ZERO_ERROR;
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
    return codePage == CodePage::Utf8 || IsGbk(codePage);
}

std::u16string MultiByteToWide(unsigned codePage, std::string_view bytes)
{
    bytes = UpToFirstZero(bytes);
    if (codePage == CodePage::Utf8)
        return Utf8ToWide(bytes);
    if (IsGbk(codePage))
        return ToWide(GbkConverter(), bytes);
    return {};
}

std::u16string Cesu8ToWide(std::string_view bytes)
{
    thread_local Converter converter = OpenConverter("CESU-8");
    return ToWide(converter.get(), UpToFirstZero(bytes));
}

std::string WideToMultiByte(unsigned codePage, std::u16string_view units)
{
    units = UpToFirstZero(units);
    if (codePage == CodePage::Utf8)
        return WideToUtf8(units);
    if (IsGbk(codePage))
        return WideToGbk(units);
    return {};
}

std::string LocalToUtf8(std::string_view local)
{
    return WideToMultiByte(CodePage::Utf8, MultiByteToWide(CodePage::Gbk, local));
}
