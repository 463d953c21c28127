#pragma once

#include "core/Text.h"

#include <optional>
#include <vector>

// What the command line asks: `clipscope [ADDRESS]`, with --help and --version answered as
// command-line programs do.
struct CommandLine {
    // The page address to play at once.
    std::optional<Text> address;
    // Set when the program ends at once (help, version, a wrong option), with this exit code.
    std::optional<int> exitCode;
};

// Reads the arguments (argv[0] first, in the locale's encoding); prints help, the version or the
// error itself.
CommandLine ReadCommandLine(const std::vector<const char*>& arguments);
