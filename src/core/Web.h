#pragma once

#include "core/Text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::string_view HttpsScheme = "https://";
inline constexpr std::string_view HttpScheme = "http://";

// Whether the address is over https, or (IsWebAddress) over http or https, its scheme written in
// lowercase as the service and the program write it.
inline bool IsHttpsAddress(std::string_view address)
{
    return address.starts_with(HttpsScheme);
}
inline bool IsWebAddress(std::string_view address)
{
    return IsHttpsAddress(address) || address.starts_with(HttpScheme);
}

// A request that says more than its address: the header fields to send, whether a redirect is
// followed or handed back, and for a POST the fields of its form.
struct WebRequest {
    std::string url; // UTF-8, absolute
    // "Name: value" lines; a User-Agent among them takes the place of the program's own.
    std::vector<std::string> headers;
    bool followRedirects = true;
    // A POST of these fields, already percent-encoded ("a=1&b=2"), as an HTML form sends them;
    // none, a GET.
    std::optional<std::string> form = std::nullopt;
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
    std::optional<std::int64_t> retryAfter; // seconds the answer's Retry-After asks to wait
    std::vector<std::string> cookies; // the values of its Set-Cookie fields, in order

    bool Answered() const { return status != 0; }
    static WebAnswer Failed(WebFailure why)
    {
        WebAnswer answer;
        answer.failure = why;
        return answer;
    }
};

// The head of an answer whose body went to a receiver as it arrived, and how the body ended.
struct StreamedAnswer {
    long status = 0; // of the answer that ended the redirects; 0 when none came
    std::optional<std::uint64_t> length; // Content-Length
    std::optional<std::uint64_t> rangeStart; // Content-Range: the first byte of the body
    std::optional<std::uint64_t> rangeTotal; // Content-Range: the size of the whole file
    std::string entityTag; // ETag
    std::string lastModified;
    std::string contentType;
    std::uint64_t received = 0; // bytes handed to the receiver
    WebFailure failure = WebFailure::None; // why the body ended before its end, when it did
    bool stopped = false; // the receiver or the caller ended it

    // The body arrived whole: nothing went wrong, and it held as many bytes as announced.
    bool Whole() const
    {
        return status != 0 && failure == WebFailure::None && !stopped && (!length || received == *length);
    }
};

// Takes the next bytes of a streamed body, with the head of the answer they belong to; gives
// false to end the transfer.
using BodyReceiver = std::function<bool(const StreamedAnswer& head, const char* data, std::size_t length)>;

// What the player is given for media that the service serves with conditions: addresses to try
// in order until one opens, what to send with every request for them, and where to start.
struct MediaRequest {
    std::vector<std::string> addresses; // UTF-8
    std::string referrer;
    std::string userAgent;
    double startSeconds = 0;
    // The addresses of a separate sound stream, played with the picture as one; none: the media's
    // own sound, if it has any.
    std::vector<std::string> audioAddresses = {};

    bool operator==(const MediaRequest&) const = default;
};
