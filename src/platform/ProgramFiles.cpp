#include "platform/ProgramFiles.h"

#include <system_error>

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

std::filesystem::path FindProgramFile(const std::filesystem::path& relative)
{
    std::error_code error;
    for (std::filesystem::path folder = ProgramFolder(); !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::is_regular_file(folder / relative, error))
            return folder / relative;
        if (folder == folder.parent_path())
            break;
    }
    return {};
}

std::string FileUrl(const std::filesystem::path& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char character : path.generic_string()) {
        const auto byte = static_cast<unsigned char>(character);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '_' || byte == '.'
            || byte == '~';
        if (plain) {
            url += static_cast<char>(byte);
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 0x0F];
        }
    }
    return url;
}
