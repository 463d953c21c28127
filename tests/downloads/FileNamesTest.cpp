/*
 * Runs a table of naming inputs through ProposedFileName and compares each whole name, then checks
 * the cut of a long multi-byte title by its properties alone. The rows show the order of sources:
 * the title, then the video id, then the last part of the address's path, then the word video.
 */
#include "downloads/FileNames.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    FileNaming naming;
    std::string proposed;
};

const std::string Mp4 = "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/93/44/146044693/"
                        "146044693-1-208.mp4?deadline=1&x=a.flv";

// A stream of a video served as separate picture and sound: saved under another extension.
const std::string Sound = "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/65/49/244954665/"
                          "245_30280.m4s?deadline=1";

TEST(ProposedFileName, TakesTheTitleTheIdOrTheAddressAndWhatEveryFileSystemTakes)
{
    // The name stays under 120 bytes with its extension: 115 letters and .mp4 make 119. The
    // underscore put before a reserved name counts too, so _PRN. leaves room for 110 letters.
    const std::string longTitle(200, 'a');
    std::string longChinese;
    // Size counts bytes, and each round adds six, so the title ends at 204.
    while (longChinese.size() < 200)
        longChinese += "视频";
    const NameCase cases[] = {
        {{"当我给拜年祭的快板加了电音配乐", 0, "", Mp4}, "当我给拜年祭的快板加了电音配乐.mp4"},
        {{"上下集", 2, "", Mp4}, "上下集 P2.mp4"},
        {{"", 0, "1175133", "https://video.example/clip/1175133.mp4?e=abc"}, "1175133.mp4"},
        {{"", 0, "", Mp4}, "146044693-1-208.mp4"},
        {{"", 0, "", "https://video.example/clip/stream.flv?deadline=5"}, "stream.flv"},
        {{"", 0, "", "https://video.example/"}, "video.mp4"},
        {{"", 0, "", "https://video.example"}, "video.mp4"},
        {{"a/b\\c:d*e?f\"g<h>i|j", 0, "", Mp4}, "a_b_c_d_e_f_g_h_i_j.mp4"},
        {{"tab\there\nnewline\x7f", 0, "", Mp4}, "tab_here_newline_.mp4"},
        {{"  ..dots and spaces..  ", 0, "", Mp4}, "dots and spaces.mp4"},
        {{"...", 0, "1", Mp4}, "1.mp4"},
        {{"", 0, "", "https://video.example/file.with.a.very-long-extension"}, "file.with.a.mp4"},
        {{"CON", 0, "", Mp4}, "_CON.mp4"},
        {{"lpt1.x", 0, "", Mp4}, "_lpt1.x.mp4"},
        {{"CONSOLE", 0, "", Mp4}, "CONSOLE.mp4"},
        {{"PRN." + longTitle, 0, "", Mp4}, "_PRN." + std::string(110, 'a') + ".mp4"},
        {{longTitle, 0, "", Mp4}, std::string(115, 'a') + ".mp4"},
        {{"😀 emoji", 0, "", Mp4}, "😀 emoji.mp4"},
        {{"分开的画面", 0, "", Sound, ".m4a"}, "分开的画面.m4a"},
        {{"", 0, "", Sound, ".mp4"}, "245_30280.mp4"},
        {{longTitle, 0, "", Sound, ".m4a"}, std::string(115, 'a') + ".m4a"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.naming.title + "|" + c.naming.videoId + "|" + c.naming.address);
        EXPECT_EQ(ProposedFileName(c.naming), c.proposed);
    }

    // Each character takes three bytes, and a part suffix of a space, P and 3 takes three as well,
    // so a clean cut leaves a multiple of three with or without it.
    const std::string cut = ProposedFileName({longChinese, 3, "", Mp4});
    EXPECT_LT(cut.size(), 120u);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".mp4");
    EXPECT_EQ(cut.substr(0, cut.size() - 4).size() % 3, 0u) << "cut between whole characters";
}

} // namespace
