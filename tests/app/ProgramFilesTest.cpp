/*
 * Checks that a path becomes a file address with its special bytes percent-encoded, and that a
 * program file is found by its relative name or else answered with an empty path.
 */
#include "app/ProgramFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUrl, EncodesWhatAnAddressCannotHoldAndNothingElse)
{
    struct Case {
        const char* path;
        const char* url;
    };
    // The percent sign must itself become %25, or `50%#1` would decode to something else; 用
    // becomes its three UTF-8 bytes, %E7%94%A8.
    for (const Case& c : {Case {"/usr/share/clipscope/homepage/index.html", "file:///usr/share/clipscope/homepage/index.html"},
             Case {"/home/user/my videos/index.html", "file:///home/user/my%20videos/index.html"},
             Case {"/tmp/50%#1?/a.html", "file:///tmp/50%25%231%3F/a.html"},
             Case {"/home/用户/a.html", "file:///home/%E7%94%A8%E6%88%B7/a.html"}})
        EXPECT_EQ(FileUrl(c.path), c.url) << c.path;
}

TEST(FindProgramFile, FindsAFileOfTheBuildTreeAndNothingThatIsNotThere)
{
    EXPECT_FALSE(ProgramFolder().empty());
    const std::filesystem::path page = FindProgramFile("share/clipscope/homepage/index.html");
    EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
    EXPECT_TRUE(FindProgramFile("share/clipscope/no-such-file").empty());
}

} // namespace
