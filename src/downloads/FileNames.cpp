/*
 * Builds the file name proposed for a saved video. The first usable source among title, video id
 * and address gives the stem, which is then cleaned, kept off the reserved names and cut, in that
 * order, before the extension is joined on. The extension does not pass through the cleaning, so a
 * caller that sets one must give it fit for a file name, with its dot.
 */
#include "downloads/FileNames.h"

#include "core/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t LongestName = 119; // bytes, the extension included
constexpr std::string_view Refused = "/\\:*?\"<>|";
constexpr std::array<std::string_view, 22> ReservedOnWindows
    = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
        "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// The last segment of the address's path, without its query or fragment.
std::string FileNameIn(const std::string& address)
{
    const std::string path = address.substr(0, address.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    const std::size_t pathStart = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos)
        return {};
    return path.substr(path.find_last_of('/') + 1);
}

std::string ExtensionOf(const std::string& fileName)
{
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return ".mp4";
    const std::string extension = fileName.substr(dot + 1);
    // Up to five ASCII letters or digits count as an extension: "clip.m4s" gives ".m4s", while
    // "clip." falls back to ".mp4".
    const bool plain = !extension.empty() && extension.size() <= 5
        && std::all_of(extension.begin(), extension.end(), [](unsigned char c) { return std::isalnum(c); });
    return plain ? "." + extension : ".mp4";
}

std::string WithoutExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string Cleaned(std::string name)
{
    for (char& character : name) {
        const auto byte = static_cast<unsigned char>(character);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 characters whole.
        if (byte < 0x20 || byte == 0x7F || Refused.find(character) != std::string_view::npos)
            character = '_';
    }
    const auto isPadding = [](char c) { return c == ' ' || c == '.'; };
    while (!name.empty() && isPadding(name.front()))
        name.erase(name.begin());
    while (!name.empty() && isPadding(name.back()))
        name.pop_back();
    return name;
}

// At most `length` bytes of `name`, ending between two UTF-8 characters, without padding at its end.
std::string CutTo(std::string name, std::size_t length)
{
    name = CutBetweenCharacters(std::move(name), length);
    // The cut can leave a space or dot at the end that was inside the name when it was cleaned.
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    return name;
}

bool IsReservedOnWindows(const std::string& name)
{
    // The stem ends at the first dot, so "con.part1" is reserved as well as "CON".
    std::string stem = name.substr(0, name.find('.'));
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    return std::find(ReservedOnWindows.begin(), ReservedOnWindows.end(), stem) != ReservedOnWindows.end();
}

} // namespace

std::string ProposedFileName(const FileNaming& naming)
{
    const std::string fileName = FileNameIn(naming.address);
    std::string name;
    if (!Cleaned(naming.title).empty())
        name = naming.title + (naming.part > 0 ? " P" + std::to_string(naming.part) : "");
    else if (!Cleaned(naming.videoId).empty())
        name = naming.videoId;
    else
        name = WithoutExtension(fileName);
    const std::string extension = naming.extension.empty() ? ExtensionOf(fileName) : naming.extension;
    name = Cleaned(name);
    if (IsReservedOnWindows(name))
        name = "_" + name;
    // With ".mp4" the stem may take 115 bytes, an added "_" included.
    name = CutTo(name, LongestName - extension.size());
    return (name.empty() ? "video" : name) + extension;
}
