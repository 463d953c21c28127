/*
 * Turns the comment list's selection into a warning or a row's details, taking the row number as
 * the index into the store's parallel author and text lists.
 */
#include "comments/Comments.h"

#include "shortvideo/text/Replace.h"

namespace {

constexpr Control List = Control::超级列表框1;

} // namespace

void OnCommentSelection(Window& window, CommentStore& store)
{
    const std::vector<int> rows = window.SelectedRows(List);
    if (rows.size() > 1) {
        if (!store.warnedOfSeveralRows)
            window.ShowMessage(Utf8 {"请只选择一项！"}, MessageStyle::Error);
        store.warnedOfSeveralRows = true;
        return;
    }
    // One row or none rearms the warning: selecting 2, 3, then 1, then 2 rows warns at the first
    // and the last step.
    store.warnedOfSeveralRows = false;
    if (rows.empty())
        return;
    const auto entry = static_cast<size_t>(rows.front());
    if (entry >= store.CommentTexts.size() || entry >= store.CommentAuthors.size())
        return;
    if (store.inUtf8) {
        window.ShowRowDetails(
            List, rows.front(), Utf8 {store.CommentAuthors[entry] + "：\r\n" + store.CommentTexts[entry]});
        return;
    }
    window.ShowRowDetails(List, rows.front(),
        Utf8 {CommentDetails(Gbk {store.CommentAuthors[entry]}, Gbk {store.CommentTexts[entry]})});
}
