#pragma once

#include "core/Text.h"

#include <string>
#include <utility>
#include <vector>

// A GET that says more than its address: the header fields to send, and whether a redirect is
// followed or handed back.
struct WebRequest {
    std::string url; // UTF-8, absolute
    // "Name: value" lines; a User-Agent among them takes the place of the program's own.
    std::vector<std::string> headers;
    bool followRedirects = true;
};

// Why a GET had no answer.
enum class WebFailure {
    None,
    NoConnection, // the name did not resolve, or nothing answered at the address
    TimedOut,
    CertificateNotTrusted,
    ConnectionLost, // the connection ended before the whole answer had arrived
    Other, // refused by the program (not http or https, too large, cancelled) or anything else
};

struct WebAnswer {
    long status = 0; // 0 when there is no answer; then `failure` says why
    Bytes body; // as it came, whatever the status
    std::string location; // the Location of a redirect that was not followed
    WebFailure failure = WebFailure::None;

    bool Answered() const { return status != 0; }
    static WebAnswer Failed(WebFailure why)
    {
        WebAnswer answer;
        answer.failure = why;
        return answer;
    }
};

// What the player is given for media that the service serves with conditions: addresses to try
// in order until one opens, what to send with every request for them, and where to start.
struct MediaRequest {
    std::vector<std::string> addresses; // UTF-8
    std::string referrer;
    std::string userAgent;
    double startSeconds = 0;

    bool operator==(const MediaRequest&) const = default;
};
