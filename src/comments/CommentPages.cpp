/*
 * Fills the comment list page by page and keeps track of whether more may be asked for.
 * AppendComments adds the rows and store entries and reports what was new; that report reaches
 * Follow through FollowFirstPage for a Play's own page and through LoadNextPage for later ones.
 * Follow moves the paging state on: the pause, the page number, the end of the list and the status
 * line.
 */
#include "comments/CommentPages.h"

#include "platform/conversion/TextConversion.h"

#include <algorithm>
#include <string>

namespace {

constexpr Control List = Control::超级列表框1;
constexpr auto Pace = std::chrono::seconds(1);
constexpr std::int64_t FirstPause = 30;
constexpr std::int64_t LongestPause = 600;

const Utf8 Loading {"正在加载…"};
const Utf8 NeedsSignIn {"登录后可查看更多评论"};
const Utf8 Closed {"评论区已关闭"};
const Utf8 Failed {"加载失败，滚动到底部重试"};

Utf8 AllLoaded(std::size_t rows)
{
    return Utf8 {"已加载全部 " + std::to_string(rows) + " 条评论"};
}

Utf8 TooFrequent(std::int64_t seconds)
{
    return Utf8 {"请求过于频繁，请稍后再试（" + std::to_string(seconds) + " 秒）"};
}

// The next pause after a refusal: 30 s, doubled by each further one, no shorter than the service
// asked for, and never longer than ten minutes.
std::int64_t NextPause(std::int64_t last, std::optional<std::int64_t> retryAfter)
{
    // Refusals in a row without a Retry-After give 30, 60, 120, 240, 480 and then 600 s; a
    // Retry-After of 100 makes the first pause 100 s.
    const std::int64_t pause = last == 0 ? FirstPause : std::min(last * 2, LongestPause);
    return std::min(std::max(pause, retryAfter.value_or(0)), LongestPause);
}

std::string FloorOf(const Comment& comment, int row)
{
    if (comment.floor)
        return *comment.floor;
    const std::string position = std::to_string(row + 1);
    return comment.pinned ? position + " 置顶" : position;
}

// Only the row's text is flattened; the store keeps the line breaks for copying and export. A CR
// LF pair becomes two spaces.
std::string OnOneLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Every text put into the store has to pass through here, because readers decode the whole store
// by its single flag.
Text InStoreEncoding(const CommentStore& store, const std::string& utf8)
{
    return store.inUtf8 ? utf8 : WideToMultiByte(CodePage::SystemAnsi, MultiByteToWide(CodePage::Utf8, utf8));
}

// False while the count is unknown; the list then goes on until a page adds nothing.
bool AllThere(const CommentStore& store)
{
    return store.paging.total && static_cast<std::int64_t>(store.CommentTexts.size()) >= *store.paging.total;
}

// What the page, which came at `now` (Unix seconds), tells of the list, and the line that says so.
void Follow(Window& window, CommentStore& store, const CommentPage& page, std::int64_t now)
{
    CommentPaging& paging = store.paging;
    using Outcome = CommentPage::Outcome;
    // A refusal or a failure leaves nextPage and `complete` alone, so the same page is asked for
    // next time.
    if (page.outcome == Outcome::TooManyRequests) {
        paging.pause = NextPause(paging.pause, page.retryAfter);
        paging.pausedUntil = now + paging.pause;
        window.ShowListStatus(List, TooFrequent(paging.pause));
        return;
    }
    // Any other answer, even a failure, ends the doubling: the next refusal starts from 30 s
    // again.
    paging.pause = 0;
    if (page.outcome == Outcome::Failed) {
        window.ShowListStatus(List, Failed);
        return;
    }
    if (page.total)
        paging.total = page.total;
    // A page of nothing but repeats adds 0 and ends the list, which would otherwise ask for page
    // after page.
    const bool more = page.outcome == Outcome::Comments && page.added > 0 && !AllThere(store);
    paging.complete = !more;
    paging.waitsForSignIn = page.outcome == Outcome::NeedsSignIn;
    if (more) {
        ++paging.nextPage;
        window.ShowListStatus(List, Utf8 {});
    } else if (page.outcome == Outcome::NeedsSignIn)
        window.ShowListStatus(List, NeedsSignIn);
    else if (page.outcome == Outcome::Closed)
        window.ShowListStatus(List, Closed);
    else
        window.ShowListStatus(List, AllLoaded(store.CommentTexts.size()));
}

} // namespace

CommentPage AppendComments(Window& window, CommentStore& store, const CommentsFound& page)
{
    CommentPage brought {.outcome = page.outcome, .total = page.total, .retryAfter = page.retryAfter};
    for (const Comment& comment : page.comments) {
        // A failed insert marks a repeat. Id 0 fails too from its second time on, hence the extra
        // test that lets it through.
        if (!store.paging.ids.insert(comment.id).second && comment.id != 0)
            continue;
        const int row = window.AddRow(List);
        const std::string floor = FloorOf(comment, row);
        window.SetCellText(List, row, 0, Utf8 {floor});
        window.SetCellText(List, row, 1, Utf8 {OnOneLine(comment.text)});
        // The four arrays grow together with the row; leaving one push out would shift its later
        // entries against the rows.
        store.CommentTexts.push_back(InStoreEncoding(store, comment.text));
        store.CommentAuthors.push_back(InStoreEncoding(store, comment.author));
        store.CommentAvatars.push_back(InStoreEncoding(store, comment.avatar));
        store.facts.push_back({comment.id, InStoreEncoding(store, floor), comment.time, comment.likes});
        ++brought.added;
    }
    return brought;
}

void FollowFirstPage(Window& window, CommentStore& store, const CommentPage& first, const Moment& answered)
{
    // Page 1 is the one just answered; Follow raises the number to 2 if more may come.
    store.paging.nextPage = 1;
    store.paging.complete = false;
    store.paging.lastAsked = answered.steady;
    Follow(window, store, first, answered.unixTime);
}

void LoadNextPage(Window& window, Clock& clock, CommentStore& store, const CommentPageAsker& ask)
{
    CommentPaging& paging = store.paging;
    if (paging.source == CommentSource::None || paging.complete)
        return;
    if (const std::int64_t left = paging.pausedUntil - clock.UnixTime(); left > 0) {
        window.ShowListStatus(List, TooFrequent(left));
        return;
    }
    window.ShowListStatus(List, Loading);
    if (paging.lastAsked) {
        const auto since = clock.SteadyTime() - *paging.lastAsked;
        // A page asked for 300 ms after the last waits another 700 ms; if the wait returns false,
        // nothing is asked and the page number stays.
        if (since < Pace && !clock.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(Pace - since)))
            return;
    }
    // Taken before the request, so the time a slow answer needs counts towards the second.
    paging.lastAsked = clock.SteadyTime();
    const CommentPage page = ask(paging.nextPage);
    Follow(window, store, page, clock.UnixTime());
}

// The page number needs no change, as Follow did not raise it when the list stopped for the
// sign-in.
void GoOnAfterSignIn(CommentStore& store)
{
    if (!store.paging.waitsForSignIn)
        return;
    store.paging.waitsForSignIn = false;
    store.paging.complete = false;
}

// A missing number counts as 0, so an answer with neither number and no replies qualifies as well.
bool IsPageOfZeros(std::optional<std::int64_t> pageNumber, std::optional<std::int64_t> count, int replies)
{
    return replies == 0 && pageNumber.value_or(0) == 0 && count.value_or(0) == 0;
}
