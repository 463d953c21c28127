#pragma once

#include "core/Network.h"

#include <deque>
#include <map>
#include <optional>
#include <string>

// A canned answer to a streamed GET: a file served whole, or from the byte a Range asks for.
struct StreamedReply {
    long status = 200;
    Bytes body; // the whole file
    std::string entityTag;
    std::string lastModified;
    bool honoursRange = true;
    std::optional<std::size_t> cutAfter; // body bytes after which the connection ends
    WebFailure failure = WebFailure::None; // no answer at all, for this reason
};

// A network that answers from canned answers and remembers every request.
class FakeNetwork : public virtual Network {
public:
    // Canned answers.
    void AnswerGet(const std::string& address, const Bytes& body, long status = 200)
    {
        httpAnswers_[address] = {status, body};
    }
    // The answer to requests with header fields for `address`: its whole URL, or the URL less
    // its query for every query, or with a trailing '*' every URL that starts with what precedes
    // it; a request without an answer gets status 404.
    void AnswerWeb(const std::string& address, WebAnswer answer)
    {
        webAnswers_[address] = {std::move(answer)};
    }
    // An answer for the request after those that the answers given so far answer: they come in
    // turn, the last for every request after it.
    void AnswerWebThen(const std::string& address, WebAnswer answer)
    {
        webAnswers_[address].push_back(std::move(answer));
    }
    // Side-by-side requests are answered last first.
    void AnswerSideBySideInReverse() { sideBySideInReverse_ = true; }
    // Answers to streamed GETs of `address` (whole, or less its query), in turn as AnswerWebThen's.
    void AnswerStreamed(const std::string& address, StreamedReply reply)
    {
        streamedReplies_[address] = {std::move(reply)};
    }
    void AnswerStreamedThen(const std::string& address, StreamedReply reply)
    {
        streamedReplies_[address].push_back(std::move(reply));
    }

    // What was asked.
    const std::vector<std::string>& Requests() const { return requests_; }
    const std::vector<std::string>& AnnouncedRequests() const { return announced_; }
    const std::vector<WebRequest>& WebRequests() const { return webRequests_; }
    const std::vector<WebRequest>& StreamedRequests() const { return streamedRequests_; }
    // The URLs of the requests with header fields, in the order sent.
    std::vector<std::string> WebRequestUrls() const;
    // Each side-by-side set of requests, as indexes into WebRequests().
    const std::vector<std::vector<std::size_t>>& SideBySideSets() const { return sideBySideSets_; }

    Bytes HttpGet(const std::string& address, ErrorStatus errorStatus) override;
    void AnnounceGet(const std::string& address) override { announced_.push_back(address); }
    WebAnswer HttpGet(const WebRequest& request) override;
    void HttpGetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t, WebAnswer)>& answered) override;
    StreamedAnswer HttpGetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn) override;

private:
    std::map<std::string, std::pair<long, Bytes>> httpAnswers_;
    std::map<std::string, std::deque<WebAnswer>> webAnswers_;
    bool sideBySideInReverse_ = false;
    std::map<std::string, std::deque<StreamedReply>> streamedReplies_;
    std::vector<std::string> requests_;
    std::vector<std::string> announced_;
    std::vector<WebRequest> webRequests_;
    std::vector<WebRequest> streamedRequests_;
    std::vector<std::vector<std::size_t>> sideBySideSets_;
};
