#include "shortvideo/json/ScriptSource.h"

#include "shortvideo/text/WholeCharacters.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool IsNameStart(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$';
}

bool IsNamePart(char byte)
{
    return IsNameStart(byte) || (byte >= '0' && byte <= '9');
}

} // namespace

// `text` as a single-quoted script string literal that holds exactly the text, whatever it holds,
// up to its first zero byte, where a text ends. Escapes go between whole characters, so that a
// second byte that looks like a backslash stays part of its character; a lead byte without its
// second byte, which is no character, becomes a question mark rather than joining the escape
// after it. Line and paragraph separators cannot occur in local text.
Gbk QuotedLiteral(const Gbk& whole)
{
    const std::string text = whole.bytes.substr(0, whole.bytes.find('\0'));
    std::string literal = "'";
    literal.reserve(text.size() + 2);
    for (size_t position = 0; position < text.size();) {
        const size_t length = CharacterLength(text, position);
        const char byte = text[position];
        if (length == 1 && byte == '\\')
            literal += "\\\\";
        else if (length == 1 && byte == '\'')
            literal += "\\'";
        else if (length == 1 && byte == '\r')
            literal += "\\r";
        else if (length == 1 && byte == '\n')
            literal += "\\n";
        else if (length == 1 && IsLeadByte(static_cast<unsigned char>(byte)))
            literal += '?';
        else
            literal.append(text, position, length);
        position += length;
    }
    return Gbk {literal + "'"};
}

Gbk ValueSource(const Gbk& value, bool isRaw)
{
    return isRaw ? value : QuotedLiteral(value);
}

Gbk NumberText(double number)
{
    char digits[64];
    const bool integral = std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e21;
    const auto written = integral
        ? std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 0)
        : std::to_chars(digits, digits + sizeof digits, number);
    return Gbk {std::string(digits, written.ptr)};
}

Gbk IndexText(int index)
{
    return Gbk {std::to_string(index)};
}

bool IsPlainPath(const Gbk& text)
{
    const std::string& path = text.bytes;
    size_t at = 0;
    bool first = true;
    while (at < path.size()) {
        if (path[at] == '[') {
            const size_t close = path.find(']', at);
            if (close == std::string::npos || close == at + 1
                || !std::all_of(path.begin() + static_cast<long>(at) + 1,
                    path.begin() + static_cast<long>(close),
                    [](char byte) { return byte >= '0' && byte <= '9'; }))
                return false;
            at = close + 1;
        } else {
            if (!first) {
                if (path[at] != '.')
                    return false;
                ++at;
            }
            if (at >= path.size() || !IsNameStart(path[at]))
                return false;
            while (at < path.size() && IsNamePart(path[at]))
                ++at;
        }
        first = false;
    }
    return true;
}

Gbk Stringify(const Gbk& member)
{
    return "JSON.stringify(" + member + ")";
}

Gbk IsArray(const Gbk& member)
{
    return "Object.prototype.toString.call(" + member + ") == '[object Array]'";
}
