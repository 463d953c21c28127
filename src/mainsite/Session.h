#pragma once

#include "core/Text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The session that signing in gives: the service's cookies and the token that renews them. It is
// kept in the desktop's keyring as one item, never in a file, and sent only to the main site's
// own https hosts.

inline const std::string SessionSecretName = "main-site-session";

struct SessionCookie {
    std::string name;
    std::string value;
    bool operator==(const SessionCookie&) const = default;
};

struct Session {
    std::vector<SessionCookie> cookies; // SESSDATA, bili_jct, DedeUserID and the others, in order
    std::string refreshToken;
    std::string accountName;
    std::int64_t refreshCheckedAt = 0; // Unix seconds the service was last asked about a refresh

    // The value of the cookie `name`, or the empty text.
    std::string Cookie(std::string_view name) const;
    // The service's reading APIs know a signed-in user by SESSDATA.
    bool SignedIn() const { return !Cookie("SESSDATA").empty(); }
    bool operator==(const Session&) const = default;
};

// A session holds at most this many cookies (the service sets five); more are not taken.
inline constexpr std::size_t MaxSessionCookies = 32;
// The longest value of a session cookie that is taken (browsers take 4096 bytes for a cookie).
inline constexpr std::size_t MaxCookieValueLength = 4096;

// Whether the service's refresh token can be kept and sent back in a form: 1 to 1024 bytes of
// printable ASCII without space.
bool IsRefreshToken(std::string_view token);

// The keyring item of a session, and the session in one. An item that is not the session's JSON
// gives no session; of one that can be read only in part, what can be used is kept: a cookie
// unfit for a header, or a damaged refresh token, is left out, and the rest stays.
Bytes SessionSecret(const Session& session);
std::optional<Session> ReadSession(const Bytes& secret);

// Takes what the Set-Cookie field values of the answer to `asked` set, when that is an https
// address of the main site: a cookie with no Domain, or with one of the main site's that covers
// the asked host, replaces the one of its name; an emptied one, or one whose Max-Age has run out,
// goes. A value unfit for a header is dropped, and so is a new name past MaxSessionCookies.
void TakeCookies(Session& session, std::string_view asked, const std::vector<std::string>& setCookies);

// "name=value; name=value" of every cookie, for a Cookie header.
std::string CookiePairs(const Session& session);
