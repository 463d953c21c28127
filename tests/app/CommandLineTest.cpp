/*
 * Runs the command-line reader over a table of argument lists and compares the address, the exit
 * code and what was printed.
 */
#include "app/CommandLine.h"

#include "core/Version.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadCommandLine, TakesOneAddressAndAnswersHelpVersionAndMistakes)
{
    // No exit code means that the program goes on to open its window, with or without an address;
    // 0 follows an answered question and 2 a mistake.
    struct Case {
        std::vector<const char*> arguments;
        std::optional<Text> address;
        std::optional<int> exitCode;
    };
    // In the third case the first three bytes come back as two while the trailing space stays: the
    // address is re-encoded but not trimmed.
    for (const Case& c : {
             Case {{"clipscope"}, std::nullopt, std::nullopt},
             Case {{"clipscope", "https://vc.example/video/1"}, Text("https://vc.example/video/1"),
                 std::nullopt},
             Case {{"clipscope", "\xE4\xB8\xAD 1 "}, Text("\xD6\xD0 1 "), std::nullopt},
             Case {{"clipscope", "--help"}, std::nullopt, 0},
             Case {{"clipscope", "-h"}, std::nullopt, 0},
             Case {{"clipscope", "--version"}, std::nullopt, 0},
             Case {{"clipscope", "--bogus"}, std::nullopt, 2},
             Case {{"clipscope", "one", "two"}, std::nullopt, 2},
         }) {
        // Captured around the call alone, so that failures reported below still reach the console.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const CommandLine command = ReadCommandLine(c.arguments);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        const std::string said = c.arguments.size() > 1 ? c.arguments[1] : "(none)";
        EXPECT_EQ(command.address, c.address) << said;
        EXPECT_EQ(command.exitCode, c.exitCode) << said;
        if (said == "--help") {
            EXPECT_NE(out.find("Usage: clipscope [options] [address]"), std::string::npos)
                << "[" << out << "]";
        }
        if (said == "--version") {
            EXPECT_EQ(out, std::string("clipscope ") + ProgramVersion + "\n");
        }
        if (c.exitCode == 2) {
            EXPECT_NE(error.find("clipscope: "), std::string::npos) << "a clear error: " << error;
        }
    }
}

} // namespace
