#include "platform/http/HttpNetwork.h"

#include "platform/conversion/TextConversion.h"

HttpNetwork::HttpNetwork(HttpClient http, Cancellation& cancellation)
    : http_(std::move(http))
{
    cancellation.OnCancel([this] { http_.AbortTransfers(); });
}

Bytes HttpNetwork::HttpGet(const Text& address, ErrorStatus errorStatus)
{
    HttpClient::Answer answer = http_.Get(LocalToUtf8(address));
    if (answer.status >= 400 && errorStatus == ErrorStatus::GivesNoBody)
        return {};
    return std::move(answer.body);
}

void HttpNetwork::AnnounceGet(const Text& address)
{
    http_.Announce(LocalToUtf8(address));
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
