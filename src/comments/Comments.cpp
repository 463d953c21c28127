#include "comments/Comments.h"

#include "platform/conversion/TextConversion.h"
#include "text/Replace.h"
#include "text/ResponseText.h"
#include "video/VideoDetail.h"
#include "json/ScriptJson.h"

namespace {

constexpr Control List = Control::超级列表框1;

// The answer's data.replies array as a document of its own. The whole answer is let go as soon
// as the array is taken, so that it is not kept alive while the replies are read.
ScriptJson RepliesOf(const Text& answer)
{
    ScriptJson root;
    root.Parse(answer);
    return root.GetObject("data").GetObject("replies");
}

Text CommentText(ScriptJson& replies, int index)
{
    ScriptJson content = replies.GetElementObject(index).GetObject("content");
    return WithoutDoubleQuotes(content.GetJson("message"));
}

Text MemberField(ScriptJson& replies, int index, const Text& field)
{
    ScriptJson member = replies.GetElementObject(index).GetObject("member");
    return WithoutDoubleQuotes(member.GetJson(field));
}

} // namespace

Text ReplyRequestAddress(const Text& videoId)
{
    return "https://" + ReplyApiHost + "/x/v2/reply?type=5&pn=1&oid=" + videoId + "&sort=1";
}

Text CommentRequestFor(const Text& address)
{
    return ReplyRequestAddress(VideoIdOf(address));
}

void LoadComments(Host& host, CommentStore& store, const Text& address)
{
    const Text answer
        = DecodeResponseText(BodyText(host.HttpGet(CommentRequestFor(address), ErrorStatus::KeepsTheBody)));
    ScriptJson replies = RepliesOf(answer);

    const int count = replies.Count();
    // Each field is taken from a new document of its reply, and the text twice, on purpose: every
    // read stands alone, as the loader has always read the service's answers.
    for (int index = 0; index < count; ++index) {
        const int row = host.AddRow(List);
        store.CommentTexts.push_back(CommentText(replies, index));
        host.SetCellText(List, row, 0, replies.GetElementObject(index).GetJson("floor"));
        host.SetCellText(List, row, 1, CommentText(replies, index));
        store.CommentAuthors.push_back(MemberField(replies, index, "uname"));
        store.CommentAvatars.push_back(MemberField(replies, index, "avatar"));
    }
}

void OnCommentSelection(Host& host, CommentStore& store)
{
    const std::vector<int> rows = host.SelectedRows(List);
    if (rows.size() > 1) {
        if (!store.warnedOfSeveralRows)
            host.ShowMessage(Local("请只选择一项！"), MessageStyle::Error);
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
    const Text author = WithoutDoubleQuotes(store.CommentAuthors[entry]);
    host.ShowRowDetails(
        List, rows.front(), author + Local("：") + "\r\n" + WithLineBreaks(store.CommentTexts[entry]));
}
