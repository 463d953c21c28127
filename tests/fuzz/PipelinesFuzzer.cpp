// The detail lookup and the comment loader fed with any answers through the fake Host, the
// comments then listed.
#include "FuzzInput.h"
#include "comments/CommentPages.h"
#include "shortvideo/Comments.h"
#include "shortvideo/VideoDetail.h"
#include "support/FakeHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Text detail = input.Next();
    const Text replies = input.Next();

    FakeHost host;
    // The answers are keyed by id 1, the same id that both loaders ask for below, so the fuzzed
    // bytes reach them as replies.
    host.AnswerGet(DetailRequestAddress("1"), Bytes(detail.begin(), detail.end()));
    host.AnswerGet(ReplyRequestAddress("1"), Bytes(replies.begin(), replies.end()));

    const FoundPage found = LookUpVideoDetail(host, "1");
    // Taken with the next check, this makes the result all or nothing: a message comes alone, and
    // without one the details, file address and cover are all there.
    Require(!found.message || (!found.details && !found.fileAddress && !found.cover));
    Require(found.message || (found.details && found.fileAddress && found.cover));

    const FirstComments first = LoadComments(host, host, "1");
    CommentStore store;
    store.inUtf8 = first.keptInUtf8;
    AppendComments(host, store, first.page);
    const size_t rows = host.Rows().size();
    // The lists run parallel to the rows, so one entry too few or too many would pair a row with
    // another comment's text, author or avatar.
    Require(store.CommentTexts.size() == rows && store.CommentAuthors.size() == rows
        && store.CommentAvatars.size() == rows);
    return 0;
}
