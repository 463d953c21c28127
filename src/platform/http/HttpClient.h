#pragma once

#include "core/NetworkOverrides.h"
#include "core/Text.h"
#include "core/Web.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Blocking HTTP GET (and POST of a form) on libcurl: http and https only, TLS verified against the system's
// certificates, redirects followed a few times, bounded in time and in body size. One client
// keeps what can be kept from one request to the next: open connections (kept alive, HTTP/2
// where the server offers it), DNS answers, TLS sessions and the parsed certificate store. Its
// plain requests run one at a time, and so do its requests with header fields, alone or side
// by side; AbortTransfers may be called from any thread. The usual proxy variables (https_proxy,
// http_proxy, no_proxy) are honoured.
class HttpClient {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout {10'000};
        std::chrono::milliseconds requestTimeout {30'000};
        std::size_t maxBodyBytes = 64u << 20;
        long maxRedirects = 5;
    };

    struct Answer {
        // The status of the answer that ended the redirects; 0 when no body could be had.
        long status = 0;
        Bytes body;
    };

    HttpClient();
    explicit HttpClient(Options options, NetworkOverrides overrides = {});
    ~HttpClient();
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;

    // The answer to a GET of `url` (UTF-8, absolute), its body as received whatever its status,
    // or no answer (status 0, no bytes) when no body could be had: a failed connection, a body
    // over the size limit. Bytes that a URL cannot hold (space, control bytes, bytes above 7F)
    // are sent percent-encoded. A kept connection that turns out to be dead (closed by the
    // server while idle, reset) is replaced, and the request sent once more, when nothing of the
    // answer had arrived.
    Answer Get(const std::string& url) const;

    // Announces a GET of `url` that will be asked for later, after other requests: its connection
    // opens now, beside them, and the request is sent only when Get asks for the same `url`. A
    // later Announce withdraws it unsent.
    void Announce(const std::string& url) const;

    // The request with its header fields (a GET, or a POST of its form), following redirects or
    // not as it says: the answer whatever its status, or why there was none. Its cookies are
    // those of an answer from the asked scheme, host and port alone: after a redirect elsewhere,
    // none. It runs beside every other request, on connections of its own kept from one such
    // request to the next. Traces hide the values of cookies and of secret query fields.
    WebAnswer Get(const WebRequest& request) const;
    // All the requests at once, side by side on one set of kept connections; each answer goes to
    // `answered`, on the caller's thread, as it arrives.
    void GetSideBySide(const std::vector<WebRequest>& requests,
        const std::function<void(std::size_t index, WebAnswer answer)>& answered) const;

    // A GET whose body goes to `receive` as it arrives, without a size limit, beside every other
    // request of the client: for saving files. `receive` gives false to end the transfer (a full
    // disk), and so does `goOn`, asked every so often also while nothing arrives (a cancel).
    StreamedAnswer GetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn) const;

    // Ends the transfer under way at once and refuses every later one: for a program that is
    // closing.
    void AbortTransfers() const;

    static const char* UserAgent();

private:
    struct Session;
    std::unique_ptr<Session> session_;
};
