/*
 * Passes network calls on to one HttpClient and ties that client to the given cancel; apart from
 * error pages dropped on request, answers go back unchanged.
 */
#include "platform/http/HttpNetwork.h"

HttpNetwork::HttpNetwork(HttpClient http, Cancellation& cancellation)
    : http_(std::move(http))
{
    cancellation.OnCancel([this] { http_.AbortTransfers(); });
}

Bytes HttpNetwork::HttpGet(const std::string& address, ErrorStatus errorStatus)
{
    HttpClient::Answer answer = http_.Get(address);
    // The client hands over a 404's page like any other body, so it is dropped here; a failed
    // request has status 0 and passes through, already empty.
    if (answer.status >= 400 && errorStatus == ErrorStatus::GivesNoBody)
        return {};
    return std::move(answer.body);
}

void HttpNetwork::AnnounceGet(const std::string& address)
{
    http_.Announce(address);
}

WebAnswer HttpNetwork::HttpGet(const WebRequest& request)
{
    return http_.Get(request);
}

void HttpNetwork::HttpGetSideBySide(
    const std::vector<WebRequest>& requests, const std::function<void(std::size_t, WebAnswer)>& answered)
{
    http_.GetSideBySide(requests, answered);
}

StreamedAnswer HttpNetwork::HttpGetStreamed(
    const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn)
{
    return http_.GetStreamed(request, receive, goOn);
}
