/*
 * Moves the sign-in cookies between three forms: Set-Cookie fields, a Session, and the JSON bytes
 * kept in the keyring. TakeCookies reads each field into a SetCookie, checks its domain against
 * the asked host and merges it into the session. SessionSecret and ReadSession are a pair and must
 * agree on the JSON's keys. CookiePairs writes the session out for a request.
 */
#include "mainsite/Session.h"

#include "core/Web.h"
#include "mainsite/Addresses.h"
#include "mainsite/ServiceAnswers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

using nlohmann::json;

namespace {

bool IsCookieName(std::string_view name)
{
    // With '=', ';' and spaces shut out, a name cannot be read as two cookies in the text that
    // CookiePairs joins. The lambda takes unsigned char because std::isalnum is undefined for
    // negative values.
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

// A cookie's name, its value or an attribute without the white space around it.
std::string_view TrimmedPart(std::string_view text)
{
    return Trimmed(text, " \t", " \t\r");
}

struct SetCookie {
    std::string name;
    std::string value;
    std::optional<std::string> domain; // without its leading dot; none for the answering host
    bool expired = false;
};

SetCookie ReadSetCookie(std::string_view field)
{
    SetCookie read;
    std::size_t start = 0;
    // The round for the last part sets start past the end, which stops the loop. "a=1; Max-Age=0"
    // has 14 characters: the parts run from 0 to 3 and from 4 to 14, then start is 15. An empty
    // field still gets one round and yields an empty name, which TakeCookies turns away.
    for (bool first = true; start <= field.size(); first = false) {
        const std::size_t end = std::min(field.find(';', start), field.size());
        const std::string_view part = TrimmedPart(field.substr(start, end - start));
        start = end + 1;
        const std::size_t equals = part.find('=');
        // Only the first '=' splits, so a value may hold more of them. Without one, substr takes
        // the whole part as the name.
        const std::string_view name = TrimmedPart(part.substr(0, equals));
        const std::string_view value
            = equals == std::string_view::npos ? std::string_view() : TrimmedPart(part.substr(equals + 1));
        if (first) {
            read.name = name;
            read.value = value;
            continue;
        }
        const std::string attribute = Lowercase(name);
        if (attribute == "domain") {
            std::string_view domain = value;
            if (!domain.empty() && domain.front() == '.')
                domain.remove_prefix(1);
            read.domain = Lowercase(domain);
        } else if (attribute == "max-age") {
            // "0", "000" and "-5" count as run out; "3600" and an empty value do not. Where the
            // attribute is repeated, the last one decides.
            read.expired = !value.empty()
                && (value.front() == '-' || value.find_first_not_of('0') == std::string_view::npos);
        }
    }
    return read;
}

// RFC 6265's domain-match: the host is the domain, or a name under it.
bool Covers(std::string_view domain, std::string_view host)
{
    // The dot test keeps "ab.com" out of "b.com": 6 - 5 - 1 = 0 points at 'a'. For "a.b.com" the
    // index is 1, a dot. Comparing the sizes first keeps the subtraction from wrapping around.
    return host == domain
        || (host.size() > domain.size() && host.ends_with(domain)
            && host[host.size() - domain.size() - 1] == '.');
}

// The host of an https address of the main site, in lower case; empty for any other address.
std::string MainSiteHostOf(std::string_view address)
{
    const std::string host = IsHttpsAddress(address) ? Lowercase(HostOf(address)) : std::string();
    return IsMainSiteHost(host) ? host : std::string();
}

bool IsForTheSite(const SetCookie& cookie, std::string_view host)
{
    // Covers alone would let a Domain of "com" match, so the domain must itself be a main site
    // host too.
    return !cookie.domain || (IsMainSiteHost(*cookie.domain) && Covers(*cookie.domain, host));
}

} // namespace

bool IsRefreshToken(std::string_view token)
{
    return IsCookieValue(token, 1024);
}

std::string Session::Cookie(std::string_view name) const
{
    const auto found = std::find_if(
        cookies.begin(), cookies.end(), [name](const SessionCookie& cookie) { return cookie.name == name; });
    return found == cookies.end() ? std::string() : found->value;
}

Bytes SessionSecret(const Session& session)
{
    json cookies = json::object();
    // A json object sorts its keys, so the cookies' order needs an array of its own: b, then a,
    // would otherwise come back as a, b.
    json order = json::array();
    for (const SessionCookie& cookie : session.cookies) {
        cookies[cookie.name] = cookie.value;
        order.push_back(cookie.name);
    }
    // dump() throws on text that is not UTF-8, so the session's strings must be valid UTF-8.
    const std::string text = json {
        {"cookies", cookies},
        {"order", order},
        {"refresh_token", session.refreshToken},
        {"account_name", session.accountName},
        {"refresh_checked_at", session.refreshCheckedAt},
    }.dump();
    return Bytes(text.begin(), text.end());
}

std::optional<Session> ReadSession(const Bytes& secret)
{
    // With exceptions off, malformed input gives a discarded value, which is no object and so
    // fails the next test.
    const json root = json::parse(secret.begin(), secret.end(), nullptr, false);
    if (!root.is_object())
        return std::nullopt;
    const auto cookies = root.find("cookies");
    const auto order = root.find("order");
    if (cookies == root.end() || !cookies->is_object() || order == root.end() || !order->is_array())
        return std::nullopt;
    const auto text = [&root](const char* name) {
        const auto found = root.find(name);
        return found != root.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    Session session;
    if (const std::string token = text("refresh_token"); IsRefreshToken(token))
        session.refreshToken = token;
    session.accountName = text("account_name");
    // Left at 0 when missing or not an integer, which makes CheckKeptSession treat the refresh
    // question as due.
    if (const auto checked = root.find("refresh_checked_at");
        checked != root.end() && checked->is_number_integer())
        session.refreshCheckedAt = checked->get<std::int64_t>();
    for (const json& name : *order) {
        // Counts the cookies taken, not the names read, so skipped entries use up no room.
        if (session.cookies.size() == MaxSessionCookies)
            break;
        if (!name.is_string() || !IsCookieName(name.get<std::string>()))
            continue;
        // A name listed again after its cookie was taken is skipped: the order a, b, a gives a, b.
        const auto value = cookies->find(name.get<std::string>());
        if (value == cookies->end() || !value->is_string()
            || !IsCookieValue(value->get<std::string>(), MaxCookieValueLength)
            || !session.Cookie(name.get<std::string>()).empty())
            continue;
        session.cookies.push_back({name.get<std::string>(), value->get<std::string>()});
    }
    // An empty order still gives a session, one that is not signed in. Forget in SignIn.cpp relies
    // on this when it overwrites the item with an empty session.
    return session;
}

void TakeCookies(Session& session, std::string_view asked, const std::vector<std::string>& setCookies)
{
    const std::string host = MainSiteHostOf(asked);
    if (host.empty())
        return;
    for (const std::string& field : setCookies) {
        const SetCookie cookie = ReadSetCookie(field);
        if (!IsForTheSite(cookie, host) || !IsCookieName(cookie.name))
            continue;
        // The old cookie goes before the new value is judged, so an expired or unfit value removes
        // it as well. It also frees a place: with 32 cookies held, a known name drops the count to
        // 31 and fits, while a new name finds 32 and is left out. A replaced cookie moves to the
        // end.
        std::erase_if(
            session.cookies, [&cookie](const SessionCookie& kept) { return kept.name == cookie.name; });
        if (!cookie.expired && IsCookieValue(cookie.value, MaxCookieValueLength)
            && session.cookies.size() < MaxSessionCookies)
            session.cookies.push_back({cookie.name, cookie.value});
    }
}

std::string CookiePairs(const Session& session)
{
    // Nothing is escaped here; the text is well formed because TakeCookies and ReadSession check
    // names and values before adding them.
    std::string pairs;
    for (const SessionCookie& cookie : session.cookies)
        pairs += (pairs.empty() ? "" : "; ") + cookie.name + "=" + cookie.value;
    return pairs;
}
