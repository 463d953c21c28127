// The detail lookup and the comment loader fed with any answers through the fake Host.
#include "FuzzInput.h"
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"
#include "support/FakeHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Text detail = input.Next();
    const Text replies = input.Next();

    FakeHost host;
    host.AnswerGet(DetailRequestAddress("1"), Bytes(detail.begin(), detail.end()));
    host.AnswerGet(ReplyRequestAddress("1"), Bytes(replies.begin(), replies.end()));

    Text playUrl = "earlier";
    LookUpVideoDetail(host, playUrl, "1");
    Require(host.Messages().size() <= 1);
    Require(host.Messages().empty() || (playUrl == "earlier" && !host.WroteAnyControl()));

    CommentStore store;
    LoadComments(host, store, "1");
    const size_t rows = host.Rows().size();
    Require(store.CommentTexts.size() == rows && store.CommentAuthors.size() == rows
        && store.CommentAvatars.size() == rows);
    return 0;
}
