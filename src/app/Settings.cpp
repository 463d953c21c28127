/*
 * Looks up the home page once, at the first call, falling back to a path beside the program's
 * folder.
 */
#include "app/Settings.h"

#include "app/ProgramFiles.h"

const std::string& HomePageUrl()
{
    static const std::string url = [] {
        const std::filesystem::path page = "share/clipscope/homepage/index.html";
        const std::filesystem::path found = FindProgramFile(page);
        return FileUrl(found.empty() ? ProgramFolder().parent_path() / page : found);
    }();
    return url;
}
