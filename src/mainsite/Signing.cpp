#include "mainsite/Signing.h"

#include "platform/digest/Digest.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr std::array<int, 64> MixingOrder = {46, 47, 18, 2, 53, 8, 23, 32, 15, 50, 10, 31, 58, 3, 45, 35, 27,
    43, 5, 49, 33, 9, 42, 19, 29, 28, 14, 39, 12, 38, 41, 13, 37, 48, 7, 16, 24, 55, 40, 61, 26, 17, 0, 1, 60,
    51, 30, 4, 22, 25, 54, 21, 56, 59, 6, 63, 57, 62, 11, 36, 20, 34, 44, 52};
constexpr std::size_t MixinKeyLength = 32;

std::string WithoutCharactersTheSignatureDrops(std::string value)
{
    std::erase_if(value, [](char c) { return c == '!' || c == '\'' || c == '(' || c == ')' || c == '*'; });
    return value;
}

} // namespace

std::string MixinKey(const std::string& imageKey, const std::string& subKey)
{
    const std::string raw = imageKey + subKey;
    std::string key;
    for (const int position : MixingOrder)
        if (static_cast<std::size_t>(position) < raw.size() && key.size() < MixinKeyLength)
            key += raw[static_cast<std::size_t>(position)];
    return key;
}

std::string QueryEncoded(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) || character == '-' || character == '_' || character == '.'
            || character == '~') {
            encoded += character;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string SignedQuery(QueryParameters parameters, const std::string& mixinKey, std::int64_t wts)
{
    parameters.emplace_back("wts", std::to_string(wts));
    std::sort(parameters.begin(), parameters.end());
    std::string query;
    for (const auto& [name, value] : parameters) {
        if (!query.empty())
            query += '&';
        query += QueryEncoded(name) + "=" + QueryEncoded(WithoutCharactersTheSignatureDrops(value));
    }
    return query + "&w_rid=" + Md5Hex(query + mixinKey);
}
