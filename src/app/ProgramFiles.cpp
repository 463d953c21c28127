#include "app/ProgramFiles.h"

#include <QString>
#include <QUrl>

#include <system_error>

// Linux names the running executable in /proc; this is asked before the window toolkit starts,
// so the toolkit's own answer is not yet to be had.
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
    const QString file = QString::fromStdString(path.generic_string());
    return QUrl::fromLocalFile(file).toEncoded().toStdString();
}
