#include "comments/Comments.h"

#include "comments/CommentExport.h"

#include "platform/conversion/TextConversion.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

CommentStore TwoComments()
{
    return {.CommentTexts = {Local("一\\n二"), "b"},
        .CommentAuthors = {Local("名\\字"), "y"},
        .CommentAvatars = {"https://i0.example/a.jpg", ""}};
}

TEST(OnCommentSelection, WarnsWhenMoreThanOneRowIsSelected)
{
    FakeHost host;
    host.SelectRows({0, 1});
    CommentStore store = TwoComments();
    OnCommentSelection(host, store);
    EXPECT_THAT(host.Messages(), ElementsAre(Message {"请只选择一项！", MessageStyle::Error}));
    EXPECT_TRUE(host.RowDetails().empty());
}

// Shift+Down, three times from one row: the selection grows to two, three and four rows in one
// gesture, which is warned of once; back at one row, the next growth is warned of again.
TEST(OnCommentSelection, WarnsOncePerGestureThatSelectsSeveralRows)
{
    struct Step {
        std::vector<int> selected;
        bool warned;
    };
    FakeHost host;
    CommentStore store = TwoComments();
    for (const Step& step :
        {Step {{0}, false}, Step {{0, 1}, true}, Step {{0, 1, 2}, false}, Step {{0, 1, 2, 3}, false},
            Step {{2}, false}, Step {{2, 3}, true}, Step {{}, false}, Step {{0, 3}, true}}) {
        const size_t before = host.Messages().size();
        host.SelectRows(step.selected);
        OnCommentSelection(host, store);
        EXPECT_EQ(host.Messages().size() - before, step.warned ? 1u : 0u) << step.selected.size() << " rows";
    }
}

TEST(OnCommentSelection, ShowsTheOneSelectedCommentWithRealLineBreaks)
{
    FakeHost host;
    host.SelectRows({0});
    CommentStore store = TwoComments();
    OnCommentSelection(host, store);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(host.RowDetails(), (std::map<int, Text> {{0, "名\\字：\r\n一\r\n二"}}));

    FakeHost nothingSelected;
    OnCommentSelection(nothingSelected, store);
    EXPECT_TRUE(nothingSelected.Messages().empty() && nothingSelected.RowDetails().empty());
}

// The short-video section keeps its texts in code page 936; the clipboard is given them in UTF-8,
// one comment a line, with the line breaks that section always wrote.
TEST(CopySelectedComments, GivesTheClipboardTheSelectedTextsOfTheShortVideoSectionInUtf8)
{
    FakeHost host;
    host.SelectRows({0, 1});
    CopySelectedComments(host, TwoComments());
    EXPECT_THAT(host.Clipboard(), ElementsAre("一\\n二\r\nb"));
}

} // namespace
