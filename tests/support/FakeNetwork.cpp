/*
 * Answers requests from maps keyed by URL and keeps each request before looking for its answer, so
 * unanswered ones are remembered too. Answers to requests with header fields and to streamed GETs
 * wait in queues: the front one is served and then dropped unless it is the last, which repeats.
 * Side-by-side requests go through the same lookup as single ones and share their record. A
 * streamed GET also plays out ranges, chunks, cut connections and stops by the caller.
 */
#include "support/FakeNetwork.h"

#include <algorithm>

namespace {

// The first byte that a "Range: bytes=N-" field asks for.
std::optional<std::size_t> RangeStart(const WebRequest& request)
{
    // The prefix is 13 characters long and the number ends at the dash, so "Range: bytes=500-"
    // gives 500.
    for (const std::string& field : request.headers)
        if (field.rfind("Range: bytes=", 0) == 0)
            return std::stoull(field.substr(13));
    return std::nullopt;
}

} // namespace

Bytes FakeNetwork::HttpGet(const std::string& address, ErrorStatus errorStatus)
{
    requests_.push_back(address);
    const auto found = httpAnswers_.find(address);
    if (found == httpAnswers_.end())
        return {};
    const auto& [status, body] = found->second;
    return status >= 400 && errorStatus == ErrorStatus::GivesNoBody ? Bytes() : body;
}

WebAnswer FakeNetwork::HttpGet(const WebRequest& request)
{
    webRequests_.push_back(request);
    // The whole URL wins over the URL less its query. Without a '?', find gives npos and the
    // second lookup merely repeats the first.
    auto found = webAnswers_.find(request.url);
    if (found == webAnswers_.end())
        found = webAnswers_.find(request.url.substr(0, request.url.find('?')));
    if (found == webAnswers_.end())
        found = std::find_if(webAnswers_.begin(), webAnswers_.end(), [&request](const auto& entry) {
            const std::string& address = entry.first;
            return address.ends_with('*') && request.url.starts_with(address.substr(0, address.size() - 1));
        });
    if (found == webAnswers_.end()) {
        WebAnswer missing;
        missing.status = 404;
        return missing;
    }
    std::deque<WebAnswer>& answers = found->second;
    // Copied before the pop, which destroys the front element. The queue has a front because both
    // ways of adding an answer leave at least one in it.
    WebAnswer answer = answers.front();
    if (answers.size() > 1)
        answers.pop_front();
    return answer;
}

std::vector<std::string> FakeNetwork::WebRequestUrls() const
{
    std::vector<std::string> urls;
    for (const WebRequest& request : webRequests_)
        urls.push_back(request.url);
    return urls;
}

void FakeNetwork::HttpGetSideBySide(
    const std::vector<WebRequest>& requests, const std::function<void(std::size_t, WebAnswer)>& answered)
{
    std::vector<std::size_t> set;
    std::vector<WebAnswer> answers;
    // All requests are recorded and answered before the first callback, so requests made from a
    // callback land after this set's indexes.
    for (const WebRequest& request : requests) {
        set.push_back(webRequests_.size());
        answers.push_back(HttpGet(request));
    }
    sideBySideSets_.push_back(set);
    for (std::size_t turn = 0; turn < answers.size(); ++turn) {
        // Of three answers, reversed turns give indexes 2, 1, 0; each answer still carries the
        // index of its own request.
        const std::size_t index = sideBySideInReverse_ ? answers.size() - 1 - turn : turn;
        answered(index, std::move(answers[index]));
    }
}

StreamedAnswer FakeNetwork::HttpGetStreamed(
    const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn)
{
    streamedRequests_.push_back(request);
    auto found = streamedReplies_.find(request.url);
    if (found == streamedReplies_.end())
        found = streamedReplies_.find(request.url.substr(0, request.url.find('?')));
    StreamedAnswer answer;
    if (found == streamedReplies_.end()) {
        answer.status = 404;
        return answer;
    }
    std::deque<StreamedReply>& replies = found->second;
    const StreamedReply reply = replies.front();
    if (replies.size() > 1)
        replies.pop_front();
    if (reply.failure != WebFailure::None) {
        answer.failure = reply.failure;
        return answer;
    }
    answer.status = reply.status;
    answer.entityTag = reply.entityTag;
    answer.lastModified = reply.lastModified;
    std::size_t first = 0;
    // Only a 200 reply is turned into a partial one. With a 10-byte body, start 9 gives 206 and
    // one byte, start 10 gives 416.
    if (const std::optional<std::size_t> start = RangeStart(request);
        start && reply.honoursRange && reply.status == 200) {
        if (*start >= reply.body.size()) {
            answer.status = 416;
            answer.rangeTotal = reply.body.size();
            return answer;
        }
        answer.status = 206;
        answer.rangeStart = *start;
        answer.rangeTotal = reply.body.size();
        first = *start;
    }
    // Other statuses end here, without a length and without calling receive.
    if (answer.status != 200 && answer.status != 206)
        return answer;
    // The length promised ignores the cut, which counts from the range's start: for 100 bytes from
    // 40 with a cut after 20, the length is 60 but only bytes 40 to 59 are sent, and the
    // connection counts as lost.
    answer.length = reply.body.size() - first;
    const std::size_t end
        = reply.cutAfter ? std::min(reply.body.size(), first + *reply.cutAfter) : reply.body.size();
    constexpr std::size_t Chunk = 64 * 1024;
    for (std::size_t at = first; at < end; at += Chunk) {
        // Asked before each chunk; stopping here sets no failure, while a chunk refused by receive
        // does and is left out of received.
        if (!goOn()) {
            answer.stopped = true;
            return answer;
        }
        const std::size_t length = std::min(Chunk, end - at);
        if (!receive(answer, reinterpret_cast<const char*>(reply.body.data() + at), length)) {
            answer.stopped = true;
            answer.failure = WebFailure::Other;
            return answer;
        }
        answer.received += length;
    }
    if (end < reply.body.size())
        answer.failure = WebFailure::ConnectionLost;
    return answer;
}
