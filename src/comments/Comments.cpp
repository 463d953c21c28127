#include "comments/Comments.h"

#include "shortvideo/text/Replace.h"

namespace {

constexpr Control List = Control::超级列表框1;

} // namespace

void OnCommentSelection(Host& host, CommentStore& store)
{
    const std::vector<int> rows = host.SelectedRows(List);
    if (rows.size() > 1) {
        if (!store.warnedOfSeveralRows)
            host.ShowMessage(Utf8 {"请只选择一项！"}, MessageStyle::Error);
        store.warnedOfSeveralRows = true;
        return;
    }
    store.warnedOfSeveralRows = false;
    if (rows.empty())
        return;
    const auto entry = static_cast<size_t>(rows.front());
    if (entry >= store.CommentTexts.size() || entry >= store.CommentAuthors.size())
        return;
    if (store.inUtf8) {
        host.ShowRowDetails(
            List, rows.front(), Utf8 {store.CommentAuthors[entry] + "：\r\n" + store.CommentTexts[entry]});
        return;
    }
    host.ShowRowDetails(List, rows.front(),
        Utf8 {CommentDetails(Gbk {store.CommentAuthors[entry]}, Gbk {store.CommentTexts[entry]})});
}
