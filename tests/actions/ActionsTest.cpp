#include "actions/Actions.h"

#include "support/FakeFiles.h"
#include "support/FakeWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

TEST(CopyDownloadAddress, CopiesWhatTheBoxHoldsNow)
{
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
    files.FileWritesWork(false);
    SaveCover(window, files, 0, 0, 0);
    EXPECT_THAT(window.Messages(), ElementsAre(Message {"保存失败！", MessageStyle::Error}));
}

} // namespace
