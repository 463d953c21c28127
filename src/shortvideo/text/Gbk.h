#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A text of the short-video section: bytes in code page 936, ending at the first zero byte when it
// is handed to a conversion. Lengths and positions count bytes. It is a type of its own, apart
// from the UTF-8 that the rest of the program speaks, so that neither is taken for the other:
// the section's texts cross its edge only through GbkOf and Utf8Of.
struct Gbk {
    std::string bytes;

    Gbk() = default;
    explicit Gbk(std::string bytesIn936)
        : bytes(std::move(bytesIn936))
    {
    }
    // A literal of the source, of ASCII characters only, which are the same bytes in code page
    // 936 as in UTF-8 (script source, markers, field names); any other text comes through GbkOf.
    Gbk(const char* ascii)
        : bytes(ascii)
    {
    }

    bool empty() const { return bytes.empty(); }
    std::size_t size() const { return bytes.size(); }
    Gbk substr(std::size_t position, std::size_t length = std::string::npos) const
    {
        return Gbk {bytes.substr(position, length)};
    }
    bool operator==(const Gbk&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Gbk& text)
{
    return out << text.bytes;
}

inline Gbk operator+(Gbk left, const Gbk& right)
{
    left.bytes += right.bytes;
    return left;
}

// A growable array of texts that owns them.
using GbkArray = std::vector<Gbk>;

// The UTF-8 text in code page 936, up to its first zero byte: a character that 936 cannot hold
// becomes one question mark per UTF-16 code unit, bytes that are not UTF-8 one per invalid
// sequence.
Gbk GbkOf(std::string_view utf8);
// The text in UTF-8.
std::string Utf8Of(const Gbk& text);
