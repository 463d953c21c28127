#pragma once

#include "platform/NetworkOverrides.h"
#include "platform/Text.h"

#include <chrono>
#include <string>

// Blocking HTTP GET on libcurl: http and https only, TLS verified against the system's
// certificates, redirects followed a few times, bounded in time and in body size.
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

    // The answer to a GET of `url` (UTF-8, absolute), its body as received whatever its status,
    // or no answer (status 0, no bytes) when no body could be had: a failed connection, a body
    // over the size limit. Bytes that a URL cannot hold (space, control bytes, bytes above 7F)
    // are sent percent-encoded.
    Answer Get(const std::string& url) const;

    static const char* UserAgent();

private:
    Options options_;
    NetworkOverrides overrides_;
};
