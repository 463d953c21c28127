#pragma once

#include "core/Text.h"
#include "core/Web.h"

#include <cstddef>
#include <functional>
#include <vector>

// What a GET gives for an answer whose status is an error (4xx, 5xx): the service's APIs explain
// an error in the body, while an error page is no picture.
enum class ErrorStatus {
    KeepsTheBody,
    GivesNoBody,
};

// The network, as the features ask it. Every operation runs on the caller's thread and returns
// at once, with the empty answer, once the work that asked has been cancelled.
class Network {
public:
    virtual ~Network() = default;

    // Blocking GET of one absolute address, in UTF-8: the body bytes as they came, or none when no body
    // could be had.
    virtual Bytes HttpGet(const std::string& address, ErrorStatus errorStatus) = 0;
    // Tells that a GET of `address` will be asked for later, after other requests, so that its
    // connection may open meanwhile. Nothing is sent before HttpGet asks for it.
    virtual void AnnounceGet(const std::string& address) = 0;
    // Blocking GET with header fields of its own: the answer whatever its status, or why there
    // was none.
    virtual WebAnswer HttpGet(const WebRequest& request) = 0;
    // Sends all the requests at once and hands each answer to `answered`, with the request's
    // index, on the caller's thread as it arrives; returns when every one has been handed over.
    virtual void HttpGetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t index, WebAnswer answer)>& answered)
        = 0;
    // A GET whose body goes to `receive` as it arrives, without a size limit, on the caller's
    // thread, beside every other request; `goOn` is asked every so often, and false ends it.
    virtual StreamedAnswer HttpGetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn)
        = 0;
};
