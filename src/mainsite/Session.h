#pragma once

#include "core/Text.h"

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

// The keyring item of a session, and the session in one: a damaged item, or one holding a cookie
// unfit for a header, gives no session.
Bytes SessionSecret(const Session& session);
std::optional<Session> ReadSession(const Bytes& secret);

// Takes what the Set-Cookie field values set: a cookie for the main site (no Domain, or one of
// bilibili.com's) replaces the one of its name; an emptied one, or one whose Max-Age has run
// out, goes. A value unfit for a header is dropped.
void TakeCookies(Session& session, const std::vector<std::string>& setCookies);

// "name=value; name=value" of every cookie, for a Cookie header.
std::string CookiePairs(const Session& session);
