#pragma once

#include <filesystem>
#include <string>

// The folder that holds the running program's executable; empty when it cannot be told.
std::filesystem::path ProgramFolder();

// The file `relative` (such as share/clipscope/homepage/index.html) in the tree the program runs
// from: the install prefix above bin/, or the build tree above the program's folder. The first
// folder upwards from the program's own that holds it; empty when none does.
std::filesystem::path FindProgramFile(const std::filesystem::path& relative);

// `path` as a file: URL, with every byte that a URL cannot hold percent-encoded.
std::string FileUrl(const std::filesystem::path& path);
