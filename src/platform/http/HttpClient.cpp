/*
 * Sends HTTP requests through libcurl and turns the outcomes into answers, failure kinds and
 * traces. Plain addresses go one at a time on a kept handle, and one of them may be announced
 * first so that its connection waits ready; requests with header fields run side by side on a
 * multi handle, or alone on handles from a shared stock. Configure sets up the handle for each of
 * these ways, and the callbacks gather head and body. Except when streaming, a request whose kept
 * connection died before any header came is sent again. An abort is final for the session: running
 * transfers are ended and later ones refused.
 */
#include "platform/http/HttpClient.h"

#include "core/Text.h"
#include "core/Trace.h"
#include "core/Version.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the body and header callbacks gather for one attempt. libcurl holds its address while the
// transfer runs, so it must not move until then.
struct Download {
    Bytes body;
    // Has no default: Configure sets it before the transfer starts.
    std::size_t limit;
    // libcurl reports a refused body as a plain write error; this flag keeps the real reason for
    // the trace.
    bool tooLarge = false;
    // Set by the first header line of any answer, a redirect's included. From then on a broken
    // connection no longer counts as one that died unused.
    bool headersArrived = false;
    std::vector<std::string> cookies; // of the last answer, after redirects
};

// `start` must be given in lower case, as just `text` is folded: "http/" matches "HTTP/1.1 200",
// while "HTTP/" as the start would match nothing. The size test comes first so that the comparison
// does not read past the end of `text`.
bool StartsWithCaseless(std::string_view text, std::string_view start)
{
    return text.size() >= start.size()
        && std::equal(start.begin(), start.end(), text.begin(),
            [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// A header field's value, or a pair of its, without the white space around it.
std::string_view TrimmedField(std::string_view text)
{
    return Trimmed(text, " \t", "\r\n ");
}

size_t AppendToBody(char* data, size_t size, size_t count, void* userData)
{
    auto* download = static_cast<Download*>(userData);
    const size_t length = size * count;
    // With a limit of 10 and 8 bytes held, 2 more are taken and 3 are refused. The check is needed
    // beside libcurl's own size option because an answer need not declare its length.
    if (download->body.size() + length > download->limit) {
        download->tooLarge = true;
        return 0; // aborts the transfer
    }
    download->body.insert(download->body.end(), data, data + length);
    return length;
}

// libcurl calls this once for each header line, status lines and the lines of redirects included.
size_t NoteHeaders(char* data, size_t size, size_t count, void* userData)
{
    auto& download = *static_cast<Download*>(userData);
    download.headersArrived = true;
    const std::string_view line(data, size * count);
    constexpr std::string_view setCookie = "set-cookie:";
    // A status line starts a new answer, so the cookies of the one before are dropped: a 302 that
    // sets a cookie followed by a 200 that sets none leaves the list empty.
    if (StartsWithCaseless(line, "http/"))
        download.cookies.clear();
    else if (StartsWithCaseless(line, setCookie))
        download.cookies.emplace_back(TrimmedField(line.substr(setCookie.size())));
    // Any other count would end the transfer, so lines of no interest are reported as taken too.
    return size * count;
}

// A header field as a trace may show it: the values of cookies hidden, their names kept.
std::string TracedField(std::string_view field)
{
    // "Cookie: a=1; b=2" becomes "Cookie: a=…; b=…", and "Set-Cookie: a=1; Path=/" becomes
    // "Set-Cookie: a=…".
    const bool setsCookie = StartsWithCaseless(field, "set-cookie:");
    if (!setsCookie && !StartsWithCaseless(field, "cookie:"))
        return std::string(field);
    const std::size_t colon = field.find(':');
    std::string traced(field.substr(0, colon + 1));
    std::string_view pairs = field.substr(colon + 1);
    // What follows the first semicolon of a Set-Cookie field are attributes such as Path, not
    // further cookies.
    if (setsCookie)
        pairs = pairs.substr(0, pairs.find(';'));
    // The last pair has no semicolon after it: find gives npos, min turns that into the size, and
    // the next start lies past the end, which stops the loop.
    for (std::size_t start = 0; start < pairs.size();) {
        const std::size_t end = std::min(pairs.find(';', start), pairs.size());
        const std::string_view pair = TrimmedField(pairs.substr(start, end - start));
        traced += (start == 0 ? " " : "; ") + std::string(pair.substr(0, pair.find('='))) + "=…";
        start = end + 1;
    }
    return traced;
}

// The query fields whose values are secrets: the session's csrf, the sign-in code's key, the
// tokens.
bool IsSecretField(std::string_view name)
{
    // Names are compared whole and with their case, so a further secret field has to be listed
    // here just as addresses spell it.
    for (const std::string_view secret : {"csrf", "biliCSRF", "refresh_csrf", "qrcode_key", "refresh_token",
             "access_key", "SESSDATA", "bili_jct"})
        if (name == secret)
            return true;
    return false;
}

// An address as a trace may show it: the values of the query's secret fields hidden, their names
// kept.
std::string TracedUrl(std::string_view url)
{
    const std::size_t query = url.find('?');
    if (query == std::string_view::npos)
        return std::string(url);
    // Without a '#' the query runs to the end of the address, and the last substr below adds
    // nothing.
    const std::size_t fragment = std::min(url.find('#', query), url.size());
    std::string traced(url.substr(0, query + 1));
    // "h?csrf=1&x=2#top" becomes "h?csrf=…&x=2#top": each field is copied or cut after its '=',
    // the '&' between fields is put back, and the fragment follows unchanged.
    for (std::size_t start = query + 1; start <= fragment;) {
        const std::size_t end = std::min(url.find('&', start), fragment);
        const std::string_view field = url.substr(start, end - start);
        const std::size_t equals = field.find('=');
        // A field without '=' has no value to hide and is copied as it stands.
        const bool secret = equals != std::string_view::npos && IsSecretField(field.substr(0, equals));
        traced += secret ? std::string(field.substr(0, equals + 1)) + "…" : std::string(field);
        if (end < fragment)
            traced += '&';
        start = end + 1;
    }
    return traced + std::string(url.substr(fragment));
}

// "scheme://host:port" of an absolute address, as the client sent it.
std::string_view OriginOf(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return {};
    return url.substr(0, std::min(url.find_first_of("/?#", scheme + 3), url.size()));
}

bool SameOrigin(std::string_view a, std::string_view b)
{
    const std::string_view one = OriginOf(a);
    const std::string_view other = OriginOf(b);
    return one.size() == other.size()
        && std::equal(one.begin(), one.end(), other.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // bytes from 0x80 up; hence the casts.
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

// Failures of a kept connection that say nothing about the service: it was closed or reset
// while idle, or its TLS state is gone.
bool IsDeadConnection(CURLcode outcome)
{
    return outcome == CURLE_SEND_ERROR || outcome == CURLE_RECV_ERROR || outcome == CURLE_GOT_NOTHING
        || outcome == CURLE_SSL_CONNECT_ERROR;
}

// Sorts libcurl's outcomes into the kinds that callers tell apart. Outcomes not listed, such as
// too many redirects or an end by callback, are Other, and so is a body over the limit.
WebFailure FailureOf(CURLcode outcome, bool tooLarge)
{
    if (tooLarge)
        return WebFailure::Other;
    switch (outcome) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return WebFailure::NoConnection;
    case CURLE_OPERATION_TIMEDOUT: return WebFailure::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return WebFailure::CertificateNotTrusted;
    // These arise once a connection had been made, unlike the group that gives NoConnection.
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return WebFailure::ConnectionLost;
    default: return WebFailure::Other;
    }
}

// The URL with every byte that may not stand in one percent-encoded, so that an address pasted
// with a trailing space, or an id holding one or non-ASCII characters, still goes out.
std::string Encoded(const std::string& url)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(url.size());
    for (const char character : url) {
        // Plain char may be signed; as an unsigned byte both halves stay within 0 to 15, the range
        // of `digits`.
        const auto byte = static_cast<unsigned char>(character);
        // A space goes out as %20, and the UTF-8 bytes C3 A9 as %C3%A9. '%' itself is left alone,
        // so an address that is already encoded is not encoded twice, and encoding a result again
        // changes nothing.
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
    // The static makes this run once however many clients are made, and threads that arrive
    // together wait for the first to finish it.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

// What one attempt at a request gave.
struct Attempt {
    CURLcode outcome = CURLE_OK;
    long status = 0;
    Download download;
    // Set by ReadOutcome, and false after an abort even if the connection was a kept one.
    bool onKeptConnection = false;
    std::string error;
    // Where a redirect that libcurl did not follow would have led; empty otherwise.
    std::string location;

    // An answer with status 404 or 500 succeeded too: the exchange worked, and judging the status
    // is left to the caller.
    bool Succeeded() const { return outcome == CURLE_OK && !download.tooLarge; }
    // The connection was one kept from before and died before any of the answer arrived: the
    // request may go once more on a new one.
    bool KeptConnectionDied() const
    {
        // All three must hold. The same error on a new connection, or after a header line has
        // come, is a real failure and is reported instead of being sent again.
        return onKeptConnection && IsDeadConnection(outcome) && !download.headersArrived;
    }
};

} // namespace

// The state behind one client. `transfer` guards plain and announced requests,
// `sideBySideTransfer` the parallel ones, and requests that run alone hold a lock just while they
// fetch or return a handle. libcurl's callbacks keep the session's address, so it must stay where
// it was made.
struct HttpClient::Session {
    Session(Options options, NetworkOverrides overrides)
        : options(options)
        , overrides(std::move(overrides))
        , handle(curl_easy_init())
        , announcedHandle(curl_easy_init())
        , multi(curl_multi_init())
    {
        // `this->` is needed because the parameter of the same name has been moved from.
        // curl_slist_append returns the list's head, the same one after the first entry, so the
        // pointer is released first; otherwise reset would free the list it is being given.
        for (const std::string& entry : this->overrides.connectTo)
            connectTo.reset(curl_slist_append(connectTo.release(), entry.c_str()));
    }
    // Joins the announced request's thread while the handles and locks it uses still exist;
    // destroying a joinable std::thread would end the program. Other transfers must have returned
    // before the session goes.
    ~Session() { Withdraw(); }

    Answer Get(const std::string& url);
    void Announce(const std::string& url);
    void GetSideBySide(
        const std::vector<WebRequest>& requests, const std::function<void(std::size_t, WebAnswer)>& answered);
    StreamedAnswer GetStreamed(
        const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn);
    void Abort();

    // One request on `curl` with every option of the client; with `sendWhenReleased`, the
    // request waits, once its connection is ready, until that announced request is released.
    struct Announced;
    Attempt Perform(
        CURL* curl, const std::string& encoded, bool freshConnection, Announced* sendWhenReleased);
    void Configure(CURL* curl, const std::string& encoded, Attempt& attempt, bool freshConnection,
        Announced* sendWhenReleased);
    void ReadOutcome(CURL* curl, CURLcode outcome, Attempt& attempt, const char* error);
    Answer Finish(const std::string& encoded, Attempt& attempt, bool retrying, const char* method = "GET");

    // One request with header fields on its handle: of GetSideBySide, or alone on a handle of
    // its own.
    struct SideBySide;
    void Prepare(SideBySide& transfer, bool freshConnection);
    void Start(SideBySide& transfer, bool freshConnection);
    WebAnswer Finish(SideBySide& transfer);
    WebAnswer GetAlone(const WebRequest& request);

    // The request that a Play announced: its connection opens at once, on a thread of its own,
    // and the request is sent when the Play asks for it.
    struct Announced {
        // Compared in encoded form, so "a b" and "a%20b" ask for the same request.
        std::string encoded;
        // Guards the two flags and the release time. The address and the session are set before
        // the thread starts, and `attempt` is read after the thread has been joined, so these need
        // no lock.
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
        // Wins over `released` when both are set.
        bool withdrawn = false;
        std::chrono::steady_clock::time_point releasedAt;
        Session* session = nullptr;
        Attempt attempt;
        std::thread thread;
    };
    std::shared_ptr<Announced> CurrentAnnounced();
    std::optional<Attempt> TakeAnnounced(const std::string& encoded);
    void Withdraw();
    static int WaitForRelease(void* announced, char*, char*, int, int);

    // The sockets of the kept connections, so that an abort can end a transfer that waits on one.
    static curl_socket_t OpenSocket(void* session, curlsocktype, curl_sockaddr* address);
    static int CloseSocket(void* session, curl_socket_t socket);
    static int Progress(void* session, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int AnnouncedProgress(void* announced, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    const Options options;
    const NetworkOverrides overrides;
    std::unique_ptr<curl_slist, ListCleanup> connectTo;
    // Held by Get and Announce from start to end, so each of the two handles serves one caller at
    // a time, and an Announce waits for a running Get.
    std::mutex transfer;
    // Nothing sets this back to false: once aborted, the session refuses further requests.
    std::atomic<bool> aborted = false;
    std::mutex socketsLock;
    // Holds the open sockets of all the handles, whose transfers run on different threads; hence
    // the lock.
    std::set<curl_socket_t> sockets;
    // Read and replaced under its lock; the announced request's own thread keeps its copy.
    std::mutex announcedLock;
    std::shared_ptr<Announced> announced;
    // The handles, each kept for all its requests: its connections, DNS, TLS session and
    // certificate caches live as long as it does. Last, so that they go first: closing their
    // connections reaches the members above.
    std::unique_ptr<CURL, CurlCleanup> handle;
    // Separate from `handle` because an easy handle may be used by one thread at a time, and a Get
    // for another address runs while the announced request still waits.
    std::unique_ptr<CURL, CurlCleanup> announcedHandle;
    // The requests with header fields: one at a time or side by side, on the handles of the pool,
    // whose connections the multi handle keeps. The multi handle goes before the pool's handles.
    std::mutex sideBySideTransfer;
    // Grows to the largest number of requests asked for in one call and does not shrink.
    std::vector<std::unique_ptr<CURL, CurlCleanup>> pool;
    std::unique_ptr<CURLM, MultiCleanup> multi;
    // The handles of requests that run alone (streamed, or one with header fields), beside every
    // other request and each other.
    std::mutex ownHandlesLock;
    // Just the idle handles: one in use belongs to its request, and comes back through GiveBack.
    std::vector<std::unique_ptr<CURL, CurlCleanup>> ownHandles;
    std::unique_ptr<CURL, CurlCleanup> TakeOwnHandle();
    void GiveBack(std::unique_ptr<CURL, CurlCleanup> handle);
};

curl_socket_t HttpClient::Session::OpenSocket(void* session, curlsocktype, curl_sockaddr* address)
{
    auto* self = static_cast<Session*>(session);
    // After an abort no new connection may start, not even for a redirect or a second attempt;
    // libcurl takes the bad socket as a failed connect.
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
        // The number is taken out before the socket is closed, because the system may give it to
        // another socket at once, and Abort would then shut down the wrong one.
        const std::lock_guard lock(self->socketsLock);
        self->sockets.erase(socket);
    }
    return ::close(socket);
}

int HttpClient::Session::Progress(void* session, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A result other than zero ends the transfer. libcurl asks regularly, so an abort is noticed
    // even when there was no socket to shut down, or when one was opened just as Abort went
    // through the set.
    return static_cast<Session*>(session)->aborted ? 1 : 0;
}

// The announced request has no time limit of its own while it waits; once sent it has the same one
// as every request.
int HttpClient::Session::AnnouncedProgress(void* pending, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& announced = *static_cast<Announced*>(pending);
    if (announced.session->aborted)
        return 1;
    const std::lock_guard lock(announced.lock);
    // The time counts from the release, not from the announcement: with a limit of 10 seconds, a
    // request announced at 0 and released at 60 is given up after 70. Until the release the
    // comparison is not reached.
    return announced.released
        && std::chrono::steady_clock::now() - announced.releasedAt
        > announced.session->options.requestTimeout;
}

// The copy keeps the request alive for the caller after the lock is gone, even if the member is
// reset meanwhile.
std::shared_ptr<HttpClient::Session::Announced> HttpClient::Session::CurrentAnnounced()
{
    const std::lock_guard lock(announcedLock);
    return announced;
}

// libcurl calls this on the announced request's thread when the connection is ready and nothing
// has been sent yet. Blocking here is what holds the request back.
int HttpClient::Session::WaitForRelease(void* pending, char*, char*, int, int)
{
    auto& announced = *static_cast<Announced*>(pending);
    std::unique_lock lock(announced.lock);
    // The condition is checked before waiting, so a release that came while the connection was
    // still being made is not missed. It stays true for a redirect, which passes without a wait.
    announced.changed.wait(lock, [&announced] { return announced.released || announced.withdrawn; });
    return announced.withdrawn ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// Shutting a socket down wakes the transfer that waits on it; the socket itself is closed by
// libcurl, on the transfer's thread.
void HttpClient::Session::Abort()
{
    // Set first, so that a transfer woken by the steps below finds it set. `transfer` is not taken
    // here: a running Get holds it, and the abort would wait for the very request it should end.
    aborted = true;
    {
        // Held through the loop so that CloseSocket cannot close a socket, and its number be used
        // anew, before it is shut down.
        const std::lock_guard lock(socketsLock);
        for (const curl_socket_t socket : sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Just wakes the thread; joining it is left to TakeAnnounced or Withdraw.
    if (const std::shared_ptr<Announced> pending = CurrentAnnounced()) {
        const std::lock_guard lock(pending->lock);
        pending->withdrawn = true;
        pending->changed.notify_all();
    }
    // Ends the wait in GetSideBySide early; this is a multi call that may be made from another
    // thread.
    if (multi)
        curl_multi_wakeup(multi.get());
}

// Must come before a caller's own options, as the reset drops whatever was set before. `attempt`
// must stay in place until the transfer is over, because its address is handed to the callbacks.
void HttpClient::Session::Configure(CURL* curl, const std::string& encoded, Attempt& attempt,
    bool freshConnection, Announced* sendWhenReleased)
{
    attempt.download.limit = options.maxBodyBytes;
    // Forgets the options of the last request but keeps the handle's connections and its DNS and
    // TLS session caches, which is what makes reusing the handle worthwhile.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, encoded.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps a redirect from leading to a scheme other than the web's, such as file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    // Zero means no limit. The time spent waiting for the release would otherwise count, so
    // AnnouncedProgress measures the limit instead.
    curl_easy_setopt(
        curl, CURLOPT_TIMEOUT_MS, sendWhenReleased ? 0L : static_cast<long>(options.requestTimeout.count()));
    // Keeps libcurl from using signals for its timeouts, which would not work with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    // Ends the transfer early when the answer declares too large a length; AppendToBody covers
    // bodies that do not.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    if (overrides.caFile)
        curl_easy_setopt(curl, CURLOPT_CAINFO, overrides.caFile->c_str());
    // libcurl keeps just the pointer to this list, so the list belongs to the session and outlives
    // the transfers.
    if (connectTo)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get());
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    // The progress functions are called just when this is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, sendWhenReleased ? AnnouncedProgress : Progress);
    // Must match the function chosen above: AnnouncedProgress casts its data to Announced,
    // Progress to Session.
    curl_easy_setopt(
        curl, CURLOPT_XFERINFODATA, sendWhenReleased ? static_cast<void*>(sendWhenReleased) : this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &attempt.download);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, NoteHeaders);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt.download);
    // The second attempt must not pick up another kept connection that may have died in the same
    // way.
    if (freshConnection)
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    if (sendWhenReleased) {
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, WaitForRelease);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, sendWhenReleased);
    }
}

void HttpClient::Session::ReadOutcome(CURL* curl, CURLcode outcome, Attempt& attempt, const char* error)
{
    attempt.outcome = outcome;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &attempt.status);
    // Counts the connections the transfer had to make; zero means that it ran on one kept from
    // before.
    long newConnections = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &newConnections);
    // A socket shut down by Abort looks just like a kept connection that died. Without this test
    // an aborted request would be taken for one to send again.
    attempt.onKeptConnection = newConnections == 0 && !aborted;
    // libcurl does not fill the buffer for each failure; its general text for the code then stands
    // in.
    attempt.error = attempt.download.tooLarge
        ? "the body is larger than the limit"
        : std::string(*error ? error : curl_easy_strerror(attempt.outcome));
    // The address belongs to the handle and is gone with its next use, so it is copied.
    const char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        attempt.location = location;
}

// Runs one transfer to its end on the calling thread: Get's own, or the announced request's.
Attempt HttpClient::Session::Perform(
    CURL* curl, const std::string& encoded, bool freshConnection, Announced* sendWhenReleased)
{
    Attempt attempt;
    Configure(curl, encoded, attempt, freshConnection, sendWhenReleased);
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    ReadOutcome(curl, curl_easy_perform(curl), attempt, error);
    return attempt;
}

// Turns an attempt into an answer and traces it. A successful attempt's body is moved out, so call
// this once for it. For an attempt about to be sent again it is called for the trace alone, and
// its empty answer is dropped.
HttpClient::Answer HttpClient::Session::Finish(
    const std::string& encoded, Attempt& attempt, bool retrying, const char* method)
{
    if (attempt.Succeeded()) {
        if (Tracing(TraceArea::Network)) {
            // The parentheses make a std::string first; adding " " straight to `method` would be
            // adding two pointers.
            std::string trace = method + (" " + TracedUrl(encoded)) + " answered with status "
                + std::to_string(attempt.status);
            for (const std::string& cookie : attempt.download.cookies)
                trace += "\n  " + TracedField("Set-Cookie: " + cookie);
            // Successful answers below 400 that set no cookies leave no line in the trace.
            if (attempt.status >= 400 || !attempt.download.cookies.empty())
                Trace(TraceArea::Network, trace);
        }
        return {attempt.status, std::move(attempt.download.body)};
    }
    if (Tracing(TraceArea::Network))
        Trace(TraceArea::Network,
            method + (" " + TracedUrl(encoded))
                + (retrying ? " on a kept connection that died, sent again" : "")
                + " gave no body: " + attempt.error);
    return {};
}

HttpClient::Answer HttpClient::Session::Get(const std::string& url)
{
    const std::lock_guard one(transfer);
    if (!handle || aborted)
        return {};
    const std::string encoded = Encoded(url);
    // An announced request is used when the address is the same. If its kept connection died it
    // goes on to the ordinary path below, which may itself try twice, so one Get sends at most
    // three times.
    if (std::optional<Attempt> announcedAttempt = TakeAnnounced(encoded)) {
        const bool retrying = announcedAttempt->KeptConnectionDied();
        if (!retrying)
            return Finish(encoded, *announcedAttempt, false);
        Finish(encoded, *announcedAttempt, true);
    }
    Attempt attempt = Perform(handle.get(), encoded, false, nullptr);
    if (!attempt.Succeeded() && attempt.KeptConnectionDied()) {
        Finish(encoded, attempt, true);
        attempt = Perform(handle.get(), encoded, true, nullptr);
    }
    return Finish(encoded, attempt, false);
}

void HttpClient::Session::Announce(const std::string& url)
{
    const std::lock_guard one(transfer);
    // The previous thread must be done with `announcedHandle` before the next one starts on it.
    Withdraw();
    if (!announcedHandle || aborted)
        return;
    auto pending = std::make_shared<Announced>();
    pending->encoded = Encoded(url);
    pending->session = this;
    {
        const std::lock_guard lock(announcedLock);
        announced = pending;
    }
    // Published before its thread is assigned, which works because the functions that join it run
    // under `transfer` or in the destructor, and Abort does not touch the thread. The lambda's
    // copy of `pending` keeps the request alive while it runs.
    pending->thread = std::thread([this, pending] {
        pending->attempt = Perform(announcedHandle.get(), pending->encoded, false, pending.get());
    });
}

// The announced request's attempt when it is the one asked for, sent now and waited for; a request
// for another address leaves it waiting.
std::optional<Attempt> HttpClient::Session::TakeAnnounced(const std::string& encoded)
{
    const std::shared_ptr<Announced> pending = CurrentAnnounced();
    if (!pending || pending->encoded != encoded)
        return std::nullopt;
    {
        // This lock must be gone before the join: the thread needs it to leave WaitForRelease.
        const std::lock_guard lock(pending->lock);
        pending->released = true;
        pending->releasedAt = std::chrono::steady_clock::now();
        pending->changed.notify_all();
    }
    pending->thread.join();
    {
        // Cleared after the join and not before, so that Abort can still find the request while it
        // runs.
        const std::lock_guard lock(announcedLock);
        announced.reset();
    }
    return std::move(pending->attempt);
}

// Drops the announced request, if there is one, without sending it. A thread already waiting for
// the release ends at once; one still connecting ends when the connection is ready or the connect
// timeout has passed.
void HttpClient::Session::Withdraw()
{
    std::shared_ptr<Announced> pending;
    {
        const std::lock_guard lock(announcedLock);
        pending = std::move(announced);
    }
    if (!pending)
        return;
    {
        const std::lock_guard lock(pending->lock);
        pending->withdrawn = true;
        pending->changed.notify_all();
    }
    pending->thread.join();
}

namespace {

// A streamed request's state while it runs: the head of the answer as its lines arrive (the
// last answer's, after redirects), and the receiver of its body.
struct Stream {
    // Started anew at each status line; the pointers below are borrowed from GetStreamed for the
    // length of the transfer.
    StreamedAnswer answer;
    const BodyReceiver* receive;
    const std::function<bool()>* goOn;
    const std::atomic<bool>* aborted;
    // Tells a refusal by the receiver from other write errors, which libcurl reports alike.
    bool receiverRefused = false;
};

// "bytes 100-999/1000", or "bytes */1000" for a range that the file does not hold.
void ReadContentRange(std::string_view value, StreamedAnswer& answer)
{
    if (!StartsWithCaseless(value, "bytes "))
        return;
    value.remove_prefix(6);
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos)
        return;
    answer.rangeTotal = NumberIn<std::uint64_t>(value.substr(slash + 1));
    const std::string_view range = value.substr(0, slash);
    answer.rangeStart = NumberIn<std::uint64_t>(range.substr(0, range.find('-')));
}

size_t ReadHeadLine(char* data, size_t size, size_t count, void* userData)
{
    auto& stream = *static_cast<Stream*>(userData);
    const std::string_view line(data, size * count);
    StreamedAnswer& answer = stream.answer;
    // The length given includes the colon and must match the name tested: 5 for "etag:", 15 for
    // "content-length:".
    const auto value
        = [&line](std::size_t nameLength) { return std::string(TrimmedField(line.substr(nameLength))); };
    if (StartsWithCaseless(line, "http/")) {
        // Drops the fields of the answer before, so that a redirect's length or entity tag is not
        // taken for the file's.
        answer = StreamedAnswer();
        // From "HTTP/1.1 206 Partial Content" this leaves "206 Partial Content", of which the part
        // up to the next blank is the status.
        const std::string_view rest = line.substr(std::min(line.find(' ') + 1, line.size()));
        answer.status
            = static_cast<long>(NumberIn<std::uint64_t>(rest.substr(0, rest.find(' '))).value_or(0));
    } else if (StartsWithCaseless(line, "content-length:")) {
        answer.length = NumberIn<std::uint64_t>(value(15));
    } else if (StartsWithCaseless(line, "content-range:")) {
        ReadContentRange(value(14), answer);
    } else if (StartsWithCaseless(line, "etag:")) {
        answer.entityTag = value(5);
    } else if (StartsWithCaseless(line, "last-modified:")) {
        answer.lastModified = value(14);
    } else if (StartsWithCaseless(line, "content-type:")) {
        answer.contentType = value(13);
    }
    return size * count;
}

// Only the body of a 200 or a 206 is the file; an error page is dropped.
size_t ReceiveBody(char* data, size_t size, size_t count, void* userData)
{
    auto& stream = *static_cast<Stream*>(userData);
    const size_t length = size * count;
    // Reported as taken although it is dropped; another count would end the transfer with a write
    // error and hide the status.
    if (stream.answer.status != 200 && stream.answer.status != 206)
        return length;
    if (!(*stream.receive)(stream.answer, data, length)) {
        stream.receiverRefused = true;
        return 0;
    }
    // Counts just what the receiver has accepted.
    stream.answer.received += length;
    return length;
}

int StreamProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& stream = *static_cast<Stream*>(userData);
    // Asked regularly on the transfer's thread, also while no data arrives, so `goOn` should
    // return quickly. After an abort it is no longer asked.
    return *stream.aborted || !(*stream.goOn)() ? 1 : 0;
}

} // namespace

// The result is null when libcurl cannot make a handle, so callers test it.
std::unique_ptr<CURL, CurlCleanup> HttpClient::Session::TakeOwnHandle()
{
    const std::lock_guard lock(ownHandlesLock);
    if (ownHandles.empty())
        return std::unique_ptr<CURL, CurlCleanup>(curl_easy_init());
    // The handle returned last is taken first, as its kept connection has been idle for the
    // shortest time.
    std::unique_ptr<CURL, CurlCleanup> handle = std::move(ownHandles.back());
    ownHandles.pop_back();
    return handle;
}

// The handle may still hold pointers into the finished request; the next Configure resets them
// before it is used again.
void HttpClient::Session::GiveBack(std::unique_ptr<CURL, CurlCleanup> handle)
{
    const std::lock_guard lock(ownHandlesLock);
    ownHandles.push_back(std::move(handle));
}

namespace {

// The request's own options on a handle configured for it: its header fields, whether it
// follows redirects, its form; `headers` holds the fields for as long as the request runs.
void ApplyRequest(CURL* curl, const WebRequest& request, std::unique_ptr<curl_slist, ListCleanup>& headers)
{
    // Must run after Configure, whose reset would drop these options. libcurl does not copy the
    // list, which is why the caller holds it.
    headers.reset();
    for (const std::string& field : request.headers)
        headers.reset(curl_slist_append(headers.release(), field.c_str()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    if (request.form) {
        // The size must be set before the copy is made: libcurl would otherwise measure the form
        // as text and stop at a zero byte. Setting the form also turns the request into a POST.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.form->size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.form->c_str());
    }
    // Of a form the trace shows just that there was one, through the word POST, and not what it
    // holds.
    if (Tracing(TraceArea::Network)) {
        std::string trace = (request.form ? "POST " : "GET ") + TracedUrl(request.url);
        for (const std::string& field : request.headers)
            trace += "\n  " + TracedField(field);
        Trace(TraceArea::Network, trace);
    }
}

} // namespace

// No limit on the size or on the whole time; a transfer that moves nothing for as long as a
// request may take is given up.
StreamedAnswer HttpClient::Session::GetStreamed(
    const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn)
{
    std::unique_ptr<CURL, CurlCleanup> handle = TakeOwnHandle();
    if (!handle || aborted) {
        StreamedAnswer refused;
        refused.failure = WebFailure::Other;
        refused.stopped = aborted;
        return refused;
    }
    CURL* curl = handle.get();
    // Needed for Configure; the callbacks that would fill it are replaced below, so the answer
    // gathers in `stream`.
    Attempt attempt;
    const std::string encoded = Encoded(request.url);
    Configure(curl, encoded, attempt, false, nullptr);
    Stream stream {{}, &receive, &goOn, &aborted};
    std::unique_ptr<curl_slist, ListCleanup> headers;
    ApplyRequest(curl, request, headers);
    // Turns compression off, so that the bytes received, the declared length and the ranges all
    // count the same thing.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 0L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t {0});
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Seconds with less than one byte a second before libcurl reports a timeout. 15000 ms gives
    // 15; 500 ms would give 0, which switches the check off, hence the minimum of 1.
    curl_easy_setopt(
        curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(options.requestTimeout.count() / 1000)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &stream);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeadLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &stream);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StreamProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stream);
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Sent once: a kept connection that died is reported as a failure and not tried again here.
    const CURLcode outcome = curl_easy_perform(curl);
    // The list is freed when this function returns while the handle lives on in the stock, so its
    // pointer is taken off first.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    GiveBack(std::move(handle));

    StreamedAnswer answer = std::move(stream.answer);
    // `aborted` is tested as well because a socket shut down by Abort shows up as a receive error,
    // which would otherwise be reported as a lost connection.
    const bool endedByUs = stream.receiverRefused || outcome == CURLE_ABORTED_BY_CALLBACK || aborted;
    if (outcome != CURLE_OK) {
        // The head and the count of bytes received stay in the answer, so the caller can see how
        // far it came.
        answer.stopped = endedByUs;
        answer.failure = endedByUs ? WebFailure::Other : FailureOf(outcome, false);
        if (Tracing(TraceArea::Network))
            Trace(TraceArea::Network,
                "GET " + TracedUrl(encoded) + " ended after " + std::to_string(answer.received)
                    + " bytes: " + (*error ? error : curl_easy_strerror(outcome)));
    }
    // The transfer ended well but no status was read, so there is no answer to judge.
    if (outcome == CURLE_OK && answer.status == 0)
        answer.failure = WebFailure::Other;
    return answer;
}

// One request of a group, or one running alone. libcurl holds the addresses of the record, its
// error text and its download, so it must not move between Prepare and the end of the transfer.
struct HttpClient::Session::SideBySide {
    const WebRequest* request = nullptr;
    std::string encoded;
    CURL* curl = nullptr;
    std::unique_ptr<curl_slist, ListCleanup> headers;
    Attempt attempt;
    char error[CURL_ERROR_SIZE] = "";
    bool retried = false;
};

void HttpClient::Session::Prepare(SideBySide& transfer, bool freshConnection)
{
    // Clears what a first attempt left, so that its headers or error text do not pass for the
    // second's.
    transfer.attempt = Attempt();
    transfer.error[0] = '\0';
    Configure(transfer.curl, transfer.encoded, transfer.attempt, freshConnection, nullptr);
    curl_easy_setopt(transfer.curl, CURLOPT_ERRORBUFFER, transfer.error);
    // Lets the loop in GetSideBySide find the record from the handle that libcurl reports as
    // finished.
    curl_easy_setopt(transfer.curl, CURLOPT_PRIVATE, &transfer);
    ApplyRequest(transfer.curl, *transfer.request, transfer.headers);
}

// The handle must not be in the multi handle already; a second attempt takes it out first.
void HttpClient::Session::Start(SideBySide& transfer, bool freshConnection)
{
    Prepare(transfer, freshConnection);
    curl_multi_add_handle(multi.get(), transfer.curl);
}

WebAnswer HttpClient::Session::Finish(SideBySide& transfer)
{
    Attempt& attempt = transfer.attempt;
    // The cookies of an answer from elsewhere than the asked host, after a redirect, are not its.
    const char* answeredBy = nullptr;
    // The address that answered last, after any redirects.
    curl_easy_getinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &answeredBy);
    std::vector<std::string> cookies;
    if (answeredBy && SameOrigin(answeredBy, transfer.encoded))
        cookies = attempt.download.cookies;
    Answer answer = Finish(transfer.encoded, attempt, false, transfer.request->form ? "POST" : "GET");
    WebAnswer web;
    web.cookies = std::move(cookies);
    web.status = answer.status;
    web.body = std::move(answer.body);
    // No status means that there was no usable answer. After an abort the error is our own doing,
    // so it is given as Other and not as a lost connection.
    if (web.status == 0)
        web.failure = aborted ? WebFailure::Other : FailureOf(attempt.outcome, attempt.download.tooLarge);
    else
        web.location = std::move(attempt.location);
    // libcurl gives the Retry-After field in seconds, also when the service sent a date, and zero
    // when there was none.
    if (curl_off_t wait = 0;
        curl_easy_getinfo(transfer.curl, CURLINFO_RETRY_AFTER, &wait) == CURLE_OK && wait > 0)
        web.retryAfter = static_cast<std::int64_t>(wait);
    return web;
}

WebAnswer HttpClient::Session::GetAlone(const WebRequest& request)
{
    std::unique_ptr<CURL, CurlCleanup> handle = TakeOwnHandle();
    if (!handle || aborted)
        return WebAnswer::Failed(WebFailure::Other);
    SideBySide transfer;
    transfer.request = &request;
    transfer.encoded = Encoded(request.url);
    transfer.curl = handle.get();
    // The first round may use a kept connection, the second forces a new one. It is reached when
    // that connection died before any header came, and it ends the loop whatever its outcome, so
    // Finish below reads the last attempt.
    for (bool freshConnection : {false, true}) {
        Prepare(transfer, freshConnection);
        ReadOutcome(transfer.curl, curl_easy_perform(transfer.curl), transfer.attempt, transfer.error);
        if (transfer.attempt.Succeeded() || !transfer.attempt.KeptConnectionDied() || freshConnection)
            break;
        Finish(transfer.encoded, transfer.attempt, true);
    }
    WebAnswer answer = Finish(transfer);
    curl_easy_setopt(transfer.curl, CURLOPT_HTTPHEADER, nullptr);
    GiveBack(std::move(handle));
    return answer;
}

// Calls `answered` once for each request, in the order they finish; the index tells which one it
// was. The calls are made on this thread with the lock held, so `answered` must not call this
// method again on the same client.
void HttpClient::Session::GetSideBySide(
    const std::vector<WebRequest>& requests, const std::function<void(std::size_t, WebAnswer)>& answered)
{
    const std::lock_guard one(sideBySideTransfer);
    while (pool.size() < requests.size())
        pool.emplace_back(curl_easy_init());
    // Given its full size at once: growing later would move records whose addresses libcurl holds.
    std::vector<SideBySide> transfers(requests.size());
    for (std::size_t index = 0; index < requests.size(); ++index) {
        transfers[index].request = &requests[index];
        transfers[index].encoded = Encoded(requests[index].url);
        transfers[index].curl = pool[index].get();
    }
    std::size_t running = 0;
    for (SideBySide& transfer : transfers) {
        if (!multi || !transfer.curl || aborted) {
            answered(
                static_cast<std::size_t>(&transfer - transfers.data()), WebAnswer::Failed(WebFailure::Other));
            continue;
        }
        Start(transfer, false);
        ++running;
    }
    // Counts the requests not answered yet, not libcurl's own number, which does not include a
    // request started again after curl_multi_perform returned.
    while (running > 0) {
        int stillRunning = 0;
        curl_multi_perform(multi.get(), &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            SideBySide* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Copied before the handle is removed, as the message does not outlive that call.
            const CURLcode outcome = message->data.result;
            curl_multi_remove_handle(multi.get(), transfer->curl);
            ReadOutcome(transfer->curl, outcome, transfer->attempt, transfer->error);
            if (!transfer->attempt.Succeeded() && transfer->attempt.KeptConnectionDied()
                && !transfer->retried) {
                Finish(transfer->encoded, transfer->attempt, true);
                transfer->retried = true;
                // `running` stays as it is, because the request is still owed an answer.
                Start(*transfer, true);
                continue;
            }
            --running;
            answered(static_cast<std::size_t>(transfer - transfers.data()), Finish(*transfer));
        }
        // Waits for activity on the sockets, for 100 ms at most, or until Abort wakes it; the next
        // round then lets the progress functions end the transfers.
        if (running > 0)
            curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
}

HttpClient::HttpClient()
    : HttpClient(Options {})
{
}

HttpClient::HttpClient(Options options, NetworkOverrides overrides)
{
    // Must come before the session, whose constructor already makes handles.
    InitCurlOnce();
    session_ = std::make_unique<Session>(options, std::move(overrides));
}

// These are defaulted here, where Session is a complete type, as destroying it requires. A move
// hands over the pointer and leaves the session at its address, so what libcurl holds stays valid;
// the client moved from has no session and may just be assigned to or destroyed.
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

const char* HttpClient::UserAgent()
{
    return ProgramUserAgent;
}

HttpClient::Answer HttpClient::Get(const std::string& url) const
{
    return session_->Get(url);
}

void HttpClient::Announce(const std::string& url) const
{
    session_->Announce(url);
}

// Does not wait for a plain Get or a group of requests; several of these may run at once, each on
// its own handle.
WebAnswer HttpClient::Get(const WebRequest& request) const
{
    return session_->GetAlone(request);
}

void HttpClient::GetSideBySide(const std::vector<WebRequest>& requests,
    const std::function<void(std::size_t, WebAnswer)>& answered) const
{
    session_->GetSideBySide(requests, answered);
}

// Returns when the transfer is over; `receive` and `goOn` are called on the calling thread until
// then.
StreamedAnswer HttpClient::GetStreamed(
    const WebRequest& request, const BodyReceiver& receive, const std::function<bool()>& goOn) const
{
    return session_->GetStreamed(request, receive, goOn);
}

// Meant to be called from another thread than the one that waits for a request. It does not wait
// for the transfers to end, and the client gives failures for requests made afterwards.
void HttpClient::AbortTransfers() const
{
    session_->Abort();
}
