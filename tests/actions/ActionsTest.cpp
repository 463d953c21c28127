#include "actions/Actions.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/text/ResponseText.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

TEST(CopyDownloadAddress, CopiesWhatTheBoxHoldsNow)
{
    for (const Text& shown :
        {Text(), Text("https://media.example/v.mp4"), Text("typed by the user\r\nline two")}) {
        FakeHost host;
        host.TypeInto(Control::下载地址框, shown);
        CopyDownloadAddress(host);
        EXPECT_THAT(host.Clipboard(), ElementsAre(shown));
        EXPECT_THAT(host.Messages(), ElementsAre(Message {Local("复制成功！"), MessageStyle::Information}));
    }
}

TEST(CopyDownloadAddress, SaysWhenTheClipboardRefused)
{
    FakeHost host;
    host.ClipboardWorks(false);
    CopyDownloadAddress(host);
    EXPECT_THAT(host.Messages(), ElementsAre(Message {Local("复制失败！"), MessageStyle::Error}));
}

const Bytes Picture = {0xFF, 0xD8, 0x00, 0x0A, 0xFF, 0xD9};

TEST(SaveCover, WritesThePicturesBytesToTheChosenFile)
{
    FakeHost host;
    host.WritePicture(Control::封面, Picture);
    host.AnswerSaveDialog("/home/user/cover");
    SaveCover(host, 3, 170, 0x02000000);
    EXPECT_THAT(host.DialogTitles(), ElementsAre(Local("保存封面")));
    EXPECT_EQ(host.WrittenFiles(), (std::map<std::filesystem::path, Bytes> {{"/home/user/cover", Picture}}));
    EXPECT_TRUE(host.Messages().empty());
}

TEST(SaveCover, SaysThereIsNoPictureAndOpensNoDialog)
{
    FakeHost host;
    host.WritePicture(Control::封面, {});
    host.AnswerSaveDialog("/home/user/cover");
    SaveCover(host, 0, 0, 0);
    EXPECT_THAT(host.Messages(), ElementsAre(Message {Local("无图片数据！"), MessageStyle::None}));
    EXPECT_TRUE(host.DialogTitles().empty());
    EXPECT_TRUE(host.WrittenFiles().empty());
}

TEST(SaveCover, WritesNothingWhenTheDialogIsCancelled)
{
    FakeHost host;
    host.WritePicture(Control::封面, Picture);
    host.AnswerSaveDialog(std::nullopt);
    SaveCover(host, 0, 0, 0);
    EXPECT_EQ(host.DialogTitles().size(), 1u);
    EXPECT_TRUE(host.WrittenFiles().empty());
    EXPECT_TRUE(host.Messages().empty());
}

TEST(SaveCover, SaysWhenTheFileCouldNotBeWritten)
{
    FakeHost host;
    host.WritePicture(Control::封面, Picture);
    host.AnswerSaveDialog("/no/such/folder/cover.jpg");
    host.FileWritesWork(false);
    SaveCover(host, 0, 0, 0);
    EXPECT_THAT(host.Messages(), ElementsAre(Message {Local("保存失败！"), MessageStyle::Error}));
}

} // namespace
