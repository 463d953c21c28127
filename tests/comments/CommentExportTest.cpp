// 导出全部评论… on the recording host: the remaining pages loaded under a progress dialog, and what
// came exported whatever stopped the loading.
#include "comments/CommentExport.h"
#include "support/FakeHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// A list of 20 comments of 60 whose next pages bring 20 each, or, once `refusing`, nothing.
struct List {
    List()
    {
        // The list starts as after a first page: 20 rows are there, page 2 is next and 60 is the
        // total.
        store.inUtf8 = true;
        store.paging.source = CommentSource::MainSite;
        store.paging.nextPage = 2;
        store.paging.complete = false;
        store.paging.total = 60;
        Add(20);
        host.AnswerSaveDialog("/home/user/Documents/评论.csv");
    }

    // The four arrays are parallel, one entry per comment in each, so they must grow together.
    void Add(int rows)
    {
        for (int row = 0; row < rows; ++row) {
            store.CommentTexts.push_back("text");
            store.CommentAuthors.push_back("author");
            store.CommentAvatars.push_back("");
            store.facts.push_back({});
        }
    }

    void LoadNextPage()
    {
        ++loads;
        // Rows, nextPage and complete all stay as they were, which is how the export can tell that
        // the page brought nothing.
        if (refusing)
            return;
        Add(20);
        ++store.paging.nextPage;
        // With 20 rows a page, the second load reaches 60 and completes the list.
        store.paging.complete = store.CommentTexts.size() >= 60;
    }

    void ExportAll()
    {
        ExportAllComments(host, host, host, store, [this] { LoadNextPage(); });
    }

    // Counts line ends and takes one off for the heading row. This holds because no text added
    // here contains a line break.
    std::size_t RowsExported() const
    {
        const Bytes& csv = host.WrittenFiles().at("/home/user/Documents/评论.csv");
        return static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) - 1;
    }

    std::string Told() const { return host.Messages().back().text; }

    FakeHost host;
    CommentStore store;
    bool refusing = false;
    int loads = 0;
};

TEST(ExportAllComments, LoadsTheRemainingPagesThenWritesThemAll)
{
    List list;
    list.ExportAll();
    EXPECT_EQ(list.loads, 2);
    EXPECT_EQ(list.RowsExported(), 60u);
    EXPECT_EQ(list.Told(), "已导出 60 条评论（共 60 条）。");
    EXPECT_THAT(list.host.Progress(),
        ElementsAre("20/60 正在加载评论：已加载 20 条，共 60 条", "40/60 正在加载评论：已加载 40 条，共 60 条", "end"));
}

TEST(ExportAllComments, ExportsWhatCameBeforeACancel)
{
    List list;
    // The first progress report, at 20 rows, lets one page load; the second, at 40, is answered
    // with a cancel, so 40 rows are written.
    list.host.CancelProgressAt(2);
    list.ExportAll();
    EXPECT_EQ(list.loads, 1);
    EXPECT_EQ(list.RowsExported(), 40u);
    EXPECT_EQ(list.Told(), "已导出 40 条评论（共 60 条）。");
}

TEST(ExportAllComments, ExportsWhatCameWhenAPageIsRefused)
{
    List list;
    list.refusing = true;
    list.ExportAll();
    EXPECT_EQ(list.loads, 1) << "a page that does not move the list on ends the loading";
    EXPECT_EQ(list.RowsExported(), 20u);
    EXPECT_EQ(list.Told(), "已导出 20 条评论（共 60 条）。");
}

TEST(ExportAllComments, AsksForTheFileFirstAndLoadsNothingWhenCancelled)
{
    List list;
    // Replaces the path the constructor scripted, as if the save dialog had been dismissed.
    list.host.AnswerSaveDialog(std::nullopt);
    list.ExportAll();
    EXPECT_EQ(list.loads, 0);
    EXPECT_TRUE(list.host.WrittenFiles().empty());
}

} // namespace
