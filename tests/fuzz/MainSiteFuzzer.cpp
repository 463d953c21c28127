// A main-site Play of the page found in any pasted text, with any kept identity and answers
// through the fake Host.
#include "FuzzInput.h"
#include "app/ShowPage.h"
#include "mainsite/MainSitePlay.h"
#include "mainsite/ShortLinks.h"
#include "support/FakeHost.h"

namespace {

Bytes BytesOf(const Text& text)
{
    return Bytes(text.begin(), text.end());
}

WebAnswer AnswerOf(const Text& body)
{
    WebAnswer answer;
    answer.status = 200;
    answer.body = BytesOf(body);
    return answer;
}

// Either character alone counts, not just the pair.
bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

// Reads the input's parts in a fixed order: pasted text, kept identity, redirect target, then five
// service answers. Parts missing at the end read as empty, and a changed order would give every
// kept input another meaning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Text pasted = input.Next();
    FakeHost host;
    host.PutCacheFile(IdentityFileName, BytesOf(input.Next()));
    WebAnswer redirect;
    redirect.status = 302;
    redirect.location = input.Next();
    host.AnswerWeb("https://b23.tv/fuzz", redirect);
    host.AnswerWeb(DeviceIdRequest, AnswerOf(input.Next()));
    host.AnswerWeb(SigningKeyRequest, AnswerOf(input.Next()));
    host.AnswerWeb("https://api.bilibili.com/x/web-interface/view", AnswerOf(input.Next()));
    host.AnswerWeb("https://api.bilibili.com/x/player/wbi/playurl", AnswerOf(input.Next()));
    host.AnswerWeb("https://api.bilibili.com/x/v2/reply", AnswerOf(input.Next()));

    // Both addresses share these, so the second play starts from the identity, session and
    // comments that the first left.
    MainSiteState site;
    CommentStore comments;
    // The second address is fixed, so the short link is tried even when the pasted text holds no
    // address.
    for (const PastedAddress& address :
        {FindPastedAddress(pasted), ReadPastedAddress("https://b23.tv/fuzz")}) {
        const VideoReached reached = ReachVideoPage(host, site.identity, site.session, address);
        if (!reached.page) {
            ShowPage(host, host, comments, {.message = reached.message});
            continue;
        }
        EmptyPage(host, host, comments);
        const MainSitePlay played = PlayVideoPage(host, host, host, site, *reached.page);
        Require(!played.file || played.file->media == played.page.media);
        ShowPage(host, host, comments, played.page);
    }

    // At most one message for each of the two addresses.
    Require(host.Messages().size() <= 2);
    // Requests may carry text from the redirect, the kept identity or an answer. A line break in
    // it would end the field early and turn the rest into another one.
    for (const WebRequest& request : host.WebRequests()) {
        Require(request.url.rfind("https://", 0) == 0);
        Require(!HasLineBreak(request.url));
        for (const std::string& field : request.headers)
            Require(!HasLineBreak(field));
    }
    // A row is joined to its text, author and picture by index alone, so arrays of unequal length
    // would mix up comments.
    const size_t rows = host.Rows().size();
    Require(comments.CommentTexts.size() == rows && comments.CommentAuthors.size() == rows
        && comments.CommentAvatars.size() == rows);
    for (const MediaRequest& media : host.PlayerMedia())
        Require(!media.addresses.empty());
    return 0;
}
