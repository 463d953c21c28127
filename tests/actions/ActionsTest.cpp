/*
 * Checks the copy and save actions by what a user would meet: the clipboard, the dialogs, the
 * messages and the files. The fakes are told beforehand how the dialog, the clipboard or the disk
 * will answer, then the action runs once, and the test reads back what the fakes recorded. The
 * video saves take one fake host for all their ports, so that its record shows a dialog and the
 * row that came of it together.
 */
#include "actions/Actions.h"
#include "actions/SaveVideo.h"

#include "support/FakeFiles.h"
#include "support/FakeHost.h"
#include "support/FakeWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

TEST(CopyDownloadAddress, CopiesWhatTheBoxHoldsNow)
{
    // An empty box, an address and two lines of plain text: the text is copied as it stands, with
    // its CR LF, and an empty box still counts as a successful copy.
    for (const std::string& shown : {std::string(), std::string("https://media.example/v.mp4"),
             std::string("typed by the user\r\nline two")}) {
        FakeWindow window;
        window.TypeInto(Control::下载地址框, shown);
        CopyDownloadAddress(window);
        EXPECT_THAT(window.Clipboard(), ElementsAre(shown));
        EXPECT_THAT(window.Messages(), ElementsAre(Message {"复制成功！", MessageStyle::Information}));
    }
}

TEST(CopyDownloadAddress, SaysWhenTheClipboardRefused)
{
    FakeWindow window;
    window.ClipboardWorks(false);
    CopyDownloadAddress(window);
    EXPECT_THAT(window.Messages(), ElementsAre(Message {"复制失败！", MessageStyle::Error}));
}

// The zero and the line feed in the middle show up a writer that stops at a zero byte or
// translates line ends.
const Bytes Picture = {0xFF, 0xD8, 0x00, 0x0A, 0xFF, 0xD9};

TEST(SaveCover, WritesThePicturesBytesToTheChosenFile)
{
    FakeWindow window;
    FakeFiles files;
    window.WritePicture(Control::封面, Picture);
    window.AnswerSaveDialog("/home/user/cover");
    SaveCover(window, files, 3, 170, 0x02000000);
    EXPECT_THAT(window.DialogTitles(), ElementsAre("保存封面"));
    EXPECT_EQ(files.WrittenFiles(), (std::map<std::filesystem::path, Bytes> {{"/home/user/cover", Picture}}));
    EXPECT_TRUE(window.Messages().empty());
}

TEST(SaveCover, SaysThereIsNoPictureAndOpensNoDialog)
{
    FakeWindow window;
    FakeFiles files;
    window.WritePicture(Control::封面, {});
    // The dialog has an answer ready although none may open: if it opened all the same, both its
    // title and a written file would show.
    window.AnswerSaveDialog("/home/user/cover");
    SaveCover(window, files, 0, 0, 0);
    EXPECT_THAT(window.Messages(), ElementsAre(Message {"无图片数据！", MessageStyle::None}));
    EXPECT_TRUE(window.DialogTitles().empty());
    EXPECT_TRUE(files.WrittenFiles().empty());
}

TEST(SaveCover, WritesNothingWhenTheDialogIsCancelled)
{
    FakeWindow window;
    FakeFiles files;
    window.WritePicture(Control::封面, Picture);
    // No path stands for a dialog closed without a choice, which is no error, so no message
    // follows.
    window.AnswerSaveDialog(std::nullopt);
    SaveCover(window, files, 0, 0, 0);
    EXPECT_EQ(window.DialogTitles().size(), 1u);
    EXPECT_TRUE(files.WrittenFiles().empty());
    EXPECT_TRUE(window.Messages().empty());
}

TEST(SaveCover, SaysWhenTheFileCouldNotBeWritten)
{
    FakeWindow window;
    FakeFiles files;
    window.WritePicture(Control::封面, Picture);
    window.AnswerSaveDialog("/no/such/folder/cover.jpg");
    // The refusal is set in the fake and does not hang on the path above.
    files.FileWritesWork(false);
    SaveCover(window, files, 0, 0, 0);
    EXPECT_THAT(window.Messages(), ElementsAre(Message {"保存失败！", MessageStyle::Error}));
}

// A video served as separate streams, as a Play of the main site leaves it to be saved.
VideoToSave SeparateVideo()
{
    // The picture's address is the video's own (30080) and the sound's is in `streams` (30280), so
    // the test can tell from the address which of the two a save took.
    VideoToSave video;
    video.address = "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/65/49/244954665/"
                    "244954665-1-30080.m4s?deadline=1766003600&upsig=a";
    video.naming = {"分开的画面与声音", 0, "", video.address};
    video.streams
        = SeparateStreams {StreamAddress {"https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/65/49/244954665/"
                                          "244954665-1-30280.m4s?deadline=1766003600&upsig=b",
                               nullptr},
            347};
    return video;
}

TEST(SaveVideo, ProposesAnMp4ForSeparateStreamsAndAnM4aForTheirSoundEachInARowOfItsOwn)
{
    // The host answers for each of the seven ports, in both saves.
    FakeHost host;
    host.AnswerSaveDialog("/home/user/Videos/v.mp4");
    SaveVideo(host, host, host, host, host, host, host, SeparateVideo());
    host.AnswerSaveDialog("/home/user/Videos/v.m4a");
    SaveAudio(host, host, host, host, host, host, host, SeparateVideo());
    EXPECT_THAT(host.DialogTitles(), ElementsAre("保存视频", "保存音频"));
    EXPECT_THAT(host.ProposedPaths(),
        ElementsAre("/home/user/Videos/分开的画面与声音.mp4", "/home/user/Videos/分开的画面与声音.m4a"));
    ASSERT_EQ(host.Saves().size(), 2u);
    EXPECT_EQ(host.Saves()[0].target, "/home/user/Videos/v.mp4");
    // The row's file is the address without its query: everything from "?deadline" on is gone.
    EXPECT_EQ(host.Saves()[0].file,
        "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/65/49/244954665/244954665-1-30080.m4s");
    EXPECT_EQ(host.Saves()[1].target, "/home/user/Videos/v.m4a");
    EXPECT_EQ(host.Saves()[1].file,
        "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/65/49/244954665/244954665-1-30280.m4s");

    // Either save again, while its row runs, shows that row: no dialog, no second row.
    SaveVideo(host, host, host, host, host, host, host, SeparateVideo());
    // No dialog answer is set for these two, and the counts stay at the two dialogs and two rows
    // from before.
    SaveAudio(host, host, host, host, host, host, host, SeparateVideo());
    EXPECT_EQ(host.DialogTitles().size(), 2u);
    EXPECT_EQ(host.Saves().size(), 2u);
}

} // namespace
