/*
 * Looks after the device ids and signing keys that the program shows the main site, and builds the
 * header fields of its requests. KeptIdentity loads them from the cache file, FreshIdentity
 * fetches what is lacking or stale and writes the file again, and HeaderFieldsFor adds the ids to
 * requests along with the session's cookies. The ids form one pair and the keys another, and each
 * pair is fetched, replaced and discarded as a whole.
 */
#include "mainsite/Identity.h"

#include "comments/CommentStore.h"

#include "core/ServiceHosts.h"
#include "mainsite/Addresses.h"
#include "mainsite/ServiceAnswers.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::string TextIn(const json& file, const char* name)
{
    const auto found = file.find(name);
    return found != file.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t TimeIn(const json& file, const char* name)
{
    const auto found = file.find(name);
    return found != file.end() && found->is_number_integer() ? KnownTime(found->get<std::int64_t>()) : 0;
}

} // namespace

Identity KeptIdentity(Files& files)
{
    const std::optional<Bytes> file = files.ReadCacheFile(IdentityFileName);
    // A missing file and an unreadable one both give an empty identity, so a first run needs no
    // special case.
    return file ? ReadIdentity(*file) : Identity();
}

Identity FreshIdentity(Network& network, Files& files, const Identity& identity, const Session& session,
    std::int64_t now, bool renewAll)
{
    std::vector<WebRequest> requests;
    for (const std::string& url : {DeviceIdRequest, SigningKeyRequest}) {
        // Each pair is judged on its own: with ids at hand and keys out of date, only the key
        // request is sent.
        const bool stale = url == DeviceIdRequest ? !identity.HasCookies() : !identity.HasFreshKeys(now);
        if (renewAll || stale)
            requests.push_back({url, HeaderFieldsFor(url, identity, session)});
    }
    if (requests.empty())
        return identity;
    // Starting from the old identity keeps its values wherever a request fails, even when
    // everything was to be renewed.
    Identity renewed = identity;
    bool changed = false;
    network.HttpGetSideBySide(requests, [&](std::size_t index, WebAnswer web) {
        const ServiceAnswer answer = ReadServiceAnswer(web);
        if (answer.status != 200)
            return;
        if (requests[index].url == DeviceIdRequest) {
            // The ids count only with code 0, while the keys below are taken whenever the data
            // holds them, whatever the code.
            if (const std::optional<DeviceIds> ids = ReadDeviceIds(answer.data); ids && answer.code == 0) {
                renewed.buvid3 = ids->buvid3;
                renewed.buvid4 = ids->buvid4;
                renewed.handedOutAt = now;
                changed = true;
            }
        } else if (const std::optional<SigningKeys> keys = ReadSigningKeys(answer.data)) {
            renewed.imageKey = keys->imageKey;
            renewed.subKey = keys->subKey;
            renewed.keysTakenAt = now;
            changed = true;
        }
    });
    // Written once, after both replies, and only when one of them brought something, so a failed
    // round leaves the file as it was.
    if (changed)
        files.WriteCacheFile(IdentityFileName, IdentityFile(renewed));
    return renewed;
}

Identity ReadIdentity(const Bytes& file)
{
    // With exceptions switched off, malformed text parses to a discarded value, which is not an
    // object and so ends in the empty identity.
    const json root = json::parse(file.begin(), file.end(), nullptr, false);
    if (!root.is_object())
        return {};
    Identity identity {TextIn(root, "buvid3"), TextIn(root, "buvid4"), TimeIn(root, "b_nut"),
        TextIn(root, "img_key"), TextIn(root, "sub_key"), TimeIn(root, "keys_taken_at")};
    // The ids are later joined into a Cookie field as they are, so a value unfit for one is
    // dropped here, and its partner with it.
    if (!IsCookieValue(identity.buvid3) || !IsCookieValue(identity.buvid4)) {
        identity.buvid3.clear();
        identity.buvid4.clear();
    }
    if (!IsCookieValue(identity.imageKey) || !IsCookieValue(identity.subKey)) {
        identity.imageKey.clear();
        identity.subKey.clear();
    }
    return identity;
}

Bytes IdentityFile(const Identity& identity)
{
    // The member names have to match those in ReadIdentity; handedOutAt is stored as "b_nut", the
    // name it also has as a cookie.
    const std::string text = json {
        {"buvid3", identity.buvid3},
        {"buvid4", identity.buvid4},
        {"b_nut", identity.handedOutAt},
        {"img_key", identity.imageKey},
        {"sub_key", identity.subKey},
        {"keys_taken_at", identity.keysTakenAt},
    }.dump(2);
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> HeaderFieldsFor(
    const std::string& url, const Identity& identity, const Session& session)
{
    std::vector<std::string> fields = {"User-Agent: " + BrowserUserAgent, "Referer: " + SiteReferrer};
    // A request over plain http or to another host gets just the two fields above, with no Origin
    // and no cookies.
    if (!IsHttpsAddress(url) || !IsMainSiteHost(HostOf(url)))
        return fields;
    fields.push_back("Origin: " + SiteOrigin);
    std::string cookies;
    if (identity.HasCookies())
        cookies = "buvid3=" + identity.buvid3 + "; buvid4=" + identity.buvid4
            + "; b_nut=" + std::to_string(identity.handedOutAt);
    // The separator is added only when device ids come first. With neither ids nor a session there
    // is no Cookie field at all, rather than an empty one.
    if (const std::string signedIn = CookiePairs(session); !signedIn.empty())
        cookies += (cookies.empty() ? "" : "; ") + signedIn;
    if (!cookies.empty())
        fields.push_back("Cookie: " + cookies);
    return fields;
}
