// What the window shows of a Play's separate streams, and what the start of the next Play clears.
#include "app/ShowPage.h"

#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Each call builds an equal value, so the tests pass it in and also compare the recorded menus
// with it; `currentName` repeats the name listed for quality 80, the current one.
QualityMenu Menu()
{
    return {
        .qualities = {{80, "1080P 高清", ""}, {64, "720P 准高清", ""}, {120, "4K 超清", "需要大会员"}},
        .audio = {{Audio192K, "192K"}},
        .codecs = {VideoCodec::Avc, VideoCodec::Hevc},
        .current = {.quality = 80, .codec = VideoCodec::Avc, .audio = Audio192K},
        .currentName = "1080P 高清",
    };
}

TEST(ShowPage, ShowsTheHintTheSoundOnOfferAndTheMenu)
{
    FakeHost host;
    CommentStore comments;
    // One fake stands for both host parameters, so every effect can be read back from the same
    // object.
    ShowPage(host, host, comments,
        {.fileAddress = "https://upos.example/v.m4s",
            .fileHint = "1080P 高清 · AVC",
            .audioAddress = "https://upos.example/a.m4s",
            .qualities = Menu()});
    EXPECT_EQ(host.EditText(Control::下载地址框), "https://upos.example/v.m4s");
    EXPECT_EQ(host.Hint(Control::下载地址框), "1080P 高清 · AVC");
    // The fake keeps a history of offers, not just the last: a non-empty `audioAddress` adds
    // `true`.
    EXPECT_THAT(host.AudioOffers(), ElementsAre(true));
    EXPECT_THAT(host.QualityMenus(), ElementsAre(Menu()));

    // A file of one stream: no hint, nothing offered, no menu.
    ShowPage(host, host, comments, {.fileHint = "", .audioAddress = "", .qualities = QualityMenu {}});
    EXPECT_EQ(host.Hint(Control::下载地址框), "");
    // An `audioAddress` that is set but empty adds `false` after the earlier `true`.
    EXPECT_THAT(host.AudioOffers(), ElementsAre(true, false));
    EXPECT_THAT(host.QualityMenus(), ElementsAre(Menu(), QualityMenu {}));
}

// What the Play has no value for is left as it is.
TEST(ShowPage, LeavesWhatThePageHasNoValueFor)
{
    FakeHost host;
    CommentStore comments;
    ShowPage(host, host, comments, {.fileHint = "720P 准高清 · HEVC", .qualities = Menu()});
    // Only `message` is set here; fields left unset must not act like the empty values above,
    // which clear.
    ShowPage(host, host, comments, {.message = Utf8 {"未找到该视频！"}});
    EXPECT_EQ(host.Hint(Control::下载地址框), "720P 准高清 · HEVC");
    // Neither page set `audioAddress`, so not even a `false` is recorded.
    EXPECT_THAT(host.AudioOffers(), IsEmpty());
    EXPECT_THAT(host.QualityMenus(), ElementsAre(Menu()));
}

TEST(EmptyPage, ClearsTheHintTheSoundOnOfferAndTheMenu)
{
    FakeHost host;
    CommentStore comments;
    ShowPage(host, host, comments,
        {.fileHint = "1080P 高清 · AVC", .audioAddress = "https://upos.example/a.m4s", .qualities = Menu()});
    EmptyPage(host, host, comments);
    EXPECT_EQ(host.Hint(Control::下载地址框), "");
    EXPECT_THAT(host.AudioOffers(), ElementsAre(true, false));
    EXPECT_THAT(host.QualityMenus(), ElementsAre(Menu(), QualityMenu {}));
    // The match is exact, so `ShowPage` made no player call before this one.
    EXPECT_THAT(host.PlayerCalls(), ElementsAre("close"));
}

} // namespace
