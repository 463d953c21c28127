#pragma once

#include "core/Cancellation.h"
#include "core/Network.h"
#include "platform/http/HttpClient.h"

// The network over the HTTP client, on the caller's thread. The cancel aborts the transfer under
// way and refuses every later one.
class HttpNetwork : public virtual Network {
public:
    HttpNetwork(HttpClient http, Cancellation& cancellation);
    HttpNetwork(const HttpNetwork&) = delete;
    HttpNetwork& operator=(const HttpNetwork&) = delete;

    Bytes HttpGet(const std::string& address, ErrorStatus errorStatus) override;
    void AnnounceGet(const std::string& address) override;
    WebAnswer HttpGet(const WebRequest& request) override;
    void HttpGetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t, WebAnswer)>& answered) override;
    StreamedAnswer HttpGetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn) override;

private:
    HttpClient http_;
};
