#pragma once

#include <string>

// What a saved video's file is called, unless the user names it otherwise.
struct FileNaming {
    std::string title; // UTF-8; the main site's title, empty for a short-video page
    int part = 0; // the part of a main-site video of several parts, 0 for none
    std::string videoId; // the short-video page's id
    std::string address; // the file's address
    std::string extension {}; // such as ".m4a"; empty: that of the address's file
};

// A name that every common file system takes: the title (with " P<n>" for a part), else the
// video id, else the name the address ends in, else "video"; the characters that some file
// system refuses (/ \ : * ? " < > |, control characters) replaced by "_", no leading or trailing
// spaces or dots, no name that Windows reserves, under 120 bytes with the extension, cut between
// whole UTF-8 characters, and the naming's extension, else that of the address's file (".mp4" when it has
// none).
std::string ProposedFileName(const FileNaming& naming);
