#include "platform/http/HttpClient.h"

#include "platform/Trace.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include <sys/socket.h>
#include <unistd.h>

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
    bool headersArrived = false;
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

size_t NoteHeaders(char*, size_t size, size_t count, void* userData)
{
    static_cast<Download*>(userData)->headersArrived = true;
    return size * count;
}

// Failures of a kept connection that say nothing about the service: it was closed or reset
// while idle, or its TLS state is gone.
bool IsDeadConnection(CURLcode outcome)
{
    return outcome == CURLE_SEND_ERROR || outcome == CURLE_RECV_ERROR || outcome == CURLE_GOT_NOTHING
        || outcome == CURLE_SSL_CONNECT_ERROR;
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

struct HttpClient::Session {
    Session(Options options, NetworkOverrides overrides)
        : options(options)
        , overrides(std::move(overrides))
        , handle(curl_easy_init())
    {
        for (const std::string& entry : this->overrides.connectTo)
            connectTo.reset(curl_slist_append(connectTo.release(), entry.c_str()));
    }

    Answer Get(const std::string& url);
    void Abort();

    // The sockets of the kept connections, so that an abort can end a transfer that waits on one.
    static curl_socket_t OpenSocket(void* session, curlsocktype, curl_sockaddr* address);
    static int CloseSocket(void* session, curl_socket_t socket);
    static int Progress(void* session, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    const Options options;
    const NetworkOverrides overrides;
    std::unique_ptr<curl_slist, ListCleanup> connectTo;
    std::mutex transfer;
    std::atomic<bool> aborted = false;
    std::mutex socketsLock;
    std::set<curl_socket_t> sockets;
    // One handle for every request: its connection, DNS, TLS session and certificate caches
    // live as long as it does. Last, so that it goes first: closing its connections reaches
    // the members above.
    std::unique_ptr<CURL, CurlCleanup> handle;
};

curl_socket_t HttpClient::Session::OpenSocket(void* session, curlsocktype, curl_sockaddr* address)
{
    auto* self = static_cast<Session*>(session);
    if (self->aborted)
        return CURL_SOCKET_BAD;
    const curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
    if (socket != CURL_SOCKET_BAD) {
        const std::lock_guard lock(self->socketsLock);
        self->sockets.insert(socket);
    }
    return socket;
}

int HttpClient::Session::CloseSocket(void* session, curl_socket_t socket)
{
    auto* self = static_cast<Session*>(session);
    {
        const std::lock_guard lock(self->socketsLock);
        self->sockets.erase(socket);
    }
    return ::close(socket);
}

int HttpClient::Session::Progress(void* session, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Session*>(session)->aborted ? 1 : 0;
}

// Shutting a socket down wakes the transfer that waits on it; the socket itself is closed by
// libcurl, on the transfer's thread.
void HttpClient::Session::Abort()
{
    aborted = true;
    const std::lock_guard lock(socketsLock);
    for (const curl_socket_t socket : sockets)
        ::shutdown(socket, SHUT_RDWR);
}

HttpClient::Answer HttpClient::Session::Get(const std::string& url)
{
    const std::lock_guard one(transfer);
    if (!handle || aborted)
        return {};
    const std::string encoded = Encoded(url);
    for (int attempt = 1;; ++attempt) {
        Download download {{}, options.maxBodyBytes};
        CURL* curl = handle.get();
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, encoded.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.requestTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent());
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
        curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        if (overrides.caFile)
            curl_easy_setopt(curl, CURLOPT_CAINFO, overrides.caFile->c_str());
        if (connectTo)
            curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get());
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, NoteHeaders);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &download);
        if (attempt > 1)
            curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        char error[CURL_ERROR_SIZE] = "";
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

        const CURLcode outcome = curl_easy_perform(curl);
        if (outcome == CURLE_OK && !download.tooLarge) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 400 && Tracing(TraceArea::Network))
                Trace(
                    TraceArea::Network, "GET " + encoded + " answered with status " + std::to_string(status));
            return {status, std::move(download.body)};
        }
        long newConnections = 0;
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &newConnections);
        const bool keptConnectionDied
            = newConnections == 0 && IsDeadConnection(outcome) && !download.headersArrived && !aborted;
        if (Tracing(TraceArea::Network))
            Trace(TraceArea::Network,
                "GET " + encoded + (keptConnectionDied && attempt == 1 ? " on a kept connection" : "")
                    + " gave no body: "
                    + (download.tooLarge ? "the body is larger than the limit"
                                         : std::string(*error ? error : curl_easy_strerror(outcome))));
        if (!keptConnectionDied || attempt > 1)
            return {};
    }
}

HttpClient::HttpClient()
    : HttpClient(Options {})
{
}

HttpClient::HttpClient(Options options, NetworkOverrides overrides)
{
    InitCurlOnce();
    session_ = std::make_unique<Session>(options, std::move(overrides));
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

const char* HttpClient::UserAgent()
{
    return "Clipscope/0.1";
}

HttpClient::Answer HttpClient::Get(const std::string& url) const
{
    return session_->Get(url);
}

void HttpClient::AbortTransfers() const
{
    session_->Abort();
}
