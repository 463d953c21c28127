#pragma once

#include "core/Files.h"
#include "core/Network.h"
#include "core/ServiceHosts.h"
#include "mainsite/Session.h"

#include <cstdint>
#include <string>
#include <vector>

// How the program presents itself to the main site: one browser's user agent, the site's own
// page as referrer and origin, and the device cookies that the service handed out, kept in a
// file of the program's own in the user's cache folder with the signing keys.

// A current desktop browser's user agent, kept up to date with the browser's releases.
inline const std::string BrowserUserAgent
    = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36";
inline const std::string SiteReferrer = SiteOrigin + "/";
inline const std::string IdentityFileName = "main-site-cookies.json";
// Signing keys older than this are asked for again.
inline constexpr std::int64_t SigningKeysLifetimeSeconds = 24 * 60 * 60;

struct Identity {
    std::string buvid3;
    std::string buvid4;
    std::int64_t handedOutAt = 0; // Unix seconds, sent as b_nut
    std::string imageKey;
    std::string subKey;
    std::int64_t keysTakenAt = 0; // Unix seconds

    bool HasCookies() const { return !buvid3.empty(); }
    bool HasFreshKeys(std::int64_t now) const
    {
        return !imageKey.empty() && now - keysTakenAt >= 0 && now - keysTakenAt < SigningKeysLifetimeSeconds;
    }
};

// The identity kept in `file`; a missing or damaged file, or one with values unfit for a header,
// gives none.
Identity ReadIdentity(const Bytes& file);
Bytes IdentityFile(const Identity& identity);

inline const std::string DeviceIdRequest = ApiSite + "/x/frontend/finger/spi";
// The visitor as the service knows them: the signing keys, and whether a session is signed in.
inline const std::string SigningKeyRequest = ApiSite + "/x/web-interface/nav";

// The identity kept in the cache file; none when there is no file.
Identity KeptIdentity(Files& files);

// `identity` with the device ids and the signing keys that are missing or stale at `now` (all of
// them when `renewAll`) asked for side by side; what the service handed out replaces them, and
// the cache file keeps it.
Identity FreshIdentity(Network& network, Files& files, const Identity& identity, const Session& session,
    std::int64_t now, bool renewAll);

// The header fields of a request for `url`: the user agent and the referrer always; the origin
// and the cookies, the device's and the signed-in session's, only to the main site itself over
// https.
std::vector<std::string> HeaderFieldsFor(
    const std::string& url, const Identity& identity, const Session& session = {});
