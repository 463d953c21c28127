#include "platform/http/HttpClient.h"

#include "platform/Trace.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Download {
    Bytes body;
    std::size_t limit;
    bool tooLarge = false;
};

size_t AppendToBody(char* data, size_t size, size_t count, void* userData)
{
    auto* download = static_cast<Download*>(userData);
    const size_t length = size * count;
    if (download->body.size() + length > download->limit) {
        download->tooLarge = true;
        return 0; // aborts the transfer
    }
    download->body.insert(download->body.end(), data, data + length);
    return length;
}

// The URL with every byte that may not stand in one percent-encoded, so that an address pasted
// with a trailing space, or an id holding one or non-ASCII characters, still goes out.
std::string Encoded(const std::string& url)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(url.size());
    for (const char character : url) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte >= 0x7F) {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0x0F];
        } else {
            encoded += character;
        }
    }
    return encoded;
}

void InitCurlOnce()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

} // namespace

HttpClient::HttpClient()
    : HttpClient(Options {})
{
}

HttpClient::HttpClient(Options options, NetworkOverrides overrides)
    : options_(options)
    , overrides_(std::move(overrides))
{
    InitCurlOnce();
}

const char* HttpClient::UserAgent()
{
    return "Clipscope/0.1";
}

HttpClient::Answer HttpClient::Get(const std::string& url) const
{
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        return {};

    std::unique_ptr<curl_slist, ListCleanup> connectTo;
    for (const std::string& entry : overrides_.connectTo)
        connectTo.reset(curl_slist_append(connectTo.release(), entry.c_str()));

    Download download {{}, options_.maxBodyBytes};
    CURL* handle = curl.get();
    const std::string encoded = Encoded(url);
    curl_easy_setopt(handle, CURLOPT_URL, encoded.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.requestTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, UserAgent());
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
    if (overrides_.caFile)
        curl_easy_setopt(handle, CURLOPT_CAINFO, overrides_.caFile->c_str());
    if (connectTo)
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

    const CURLcode outcome = curl_easy_perform(handle);
    if (outcome != CURLE_OK || download.tooLarge) {
        if (Tracing(TraceArea::Network))
            Trace(TraceArea::Network,
                "GET " + encoded + " gave no body: "
                    + (download.tooLarge ? "the body is larger than the limit"
                                         : std::string(*error ? error : curl_easy_strerror(outcome))));
        return {};
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && Tracing(TraceArea::Network))
        Trace(TraceArea::Network, "GET " + encoded + " answered with status " + std::to_string(status));
    return {status, std::move(download.body)};
}
