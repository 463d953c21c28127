#include "comments/CommentPages.h"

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
    const std::int64_t pause = last == 0 ? FirstPause : std::min(last * 2, LongestPause);
    return std::min(std::max(pause, retryAfter.value_or(0)), LongestPause);
}

bool AllThere(const CommentStore& store)
{
    return store.paging.total && static_cast<std::int64_t>(store.CommentTexts.size()) >= *store.paging.total;
}

// What the page tells of the list, and the line that says so.
void Follow(Host& host, CommentStore& store, const CommentPage& page)
{
    CommentPaging& paging = store.paging;
    using Outcome = CommentPage::Outcome;
    if (page.outcome == Outcome::TooManyRequests) {
        paging.pause = NextPause(paging.pause, page.retryAfter);
        paging.pausedUntil = host.UnixTime() + paging.pause;
        host.ShowListStatus(List, TooFrequent(paging.pause));
        return;
    }
    paging.pause = 0;
    if (page.outcome == Outcome::Failed) {
        host.ShowListStatus(List, Failed);
        return;
    }
    if (page.total)
        paging.total = page.total;
    const bool more = page.outcome == Outcome::Comments && page.added > 0 && !AllThere(store);
    paging.complete = !more;
    paging.waitsForSignIn = page.outcome == Outcome::NeedsSignIn;
    if (more) {
        ++paging.nextPage;
        host.ShowListStatus(List, Utf8 {});
    } else if (page.outcome == Outcome::NeedsSignIn)
        host.ShowListStatus(List, NeedsSignIn);
    else if (page.outcome == Outcome::Closed)
        host.ShowListStatus(List, Closed);
    else
        host.ShowListStatus(List, AllLoaded(store.CommentTexts.size()));
}

} // namespace

void FollowFirstPage(Host& host, CommentStore& store, const CommentPage& first)
{
    store.paging.nextPage = 1;
    store.paging.complete = false;
    store.paging.lastAsked = host.SteadyTime();
    Follow(host, store, first);
}

void LoadNextPage(Host& host, CommentStore& store, const CommentPageAsker& ask)
{
    CommentPaging& paging = store.paging;
    if (paging.source == CommentSource::None || paging.complete)
        return;
    if (const std::int64_t left = paging.pausedUntil - host.UnixTime(); left > 0) {
        host.ShowListStatus(List, TooFrequent(left));
        return;
    }
    host.ShowListStatus(List, Loading);
    if (paging.lastAsked) {
        const auto since = host.SteadyTime() - *paging.lastAsked;
        if (since < Pace && !host.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(Pace - since)))
            return;
    }
    paging.lastAsked = host.SteadyTime();
    Follow(host, store, ask(paging.nextPage));
}

void GoOnAfterSignIn(CommentStore& store)
{
    if (!store.paging.waitsForSignIn)
        return;
    store.paging.waitsForSignIn = false;
    store.paging.complete = false;
}

bool IsPageOfZeros(std::optional<std::int64_t> pageNumber, std::optional<std::int64_t> count, int replies)
{
    return replies == 0 && pageNumber.value_or(0) == 0 && count.value_or(0) == 0;
}
