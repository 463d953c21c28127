/*
 * Turns the JSON of the service's answers into the program's own types. ReadServiceAnswer opens
 * the envelope of status, code and data, and the other readers each take that data and pick out
 * one kind of content. They throw nothing at missing or oddly typed fields but read them as
 * absent, and return nothing where a result would be useless without them. Keys and device ids are
 * also checked for their characters, since they go into signatures and headers.
 */
#include "mainsite/ServiceAnswers.h"

#include "comments/CommentStore.h"
#include "mainsite/AnswerFields.h"
#include "mainsite/VideoIds.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

using nlohmann::json;
using namespace answer_fields;

namespace {

// A count that fits a signed number; a larger one reads as the largest.
std::optional<std::int64_t> SignedCountAt(const json& object, const char* name)
{
    // Limits the count while it is still unsigned; a direct cast of a value above INT64_MAX would
    // come out negative.
    if (const std::optional<std::uint64_t> count = CountAt(object, name))
        return static_cast<std::int64_t>(std::min<std::uint64_t>(*count, INT64_MAX));
    return std::nullopt;
}

std::int64_t TimeAt(const json& object, const char* name)
{
    return KnownTime(SignedCountAt(object, name).value_or(0));
}

// The file name of an address, without its extension.
std::string FileStem(const std::string& address)
{
    const std::string name = address.substr(address.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

bool IsKey(const std::string& key)
{
    // Letters and digits only, 64 at most, so that a file name of another form is not taken for a
    // key. The lambda takes unsigned char because isalnum is undefined for negative values.
    return !key.empty() && key.size() <= 64
        && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c); });
}

// Fails only when `reply` is not an object; a missing text is left empty and a missing number
// becomes 0.
std::optional<Comment> CommentOf(const json& reply)
{
    if (!reply.is_object())
        return std::nullopt;
    Comment comment;
    comment.text = TextAt(ObjectAt(reply, "content"), "message");
    comment.author = TextAt(ObjectAt(reply, "member"), "uname");
    comment.avatar = TextAt(ObjectAt(reply, "member"), "avatar");
    comment.id = CountAt(reply, "rpid").value_or(0);
    comment.time = TimeAt(reply, "ctime");
    comment.likes = SignedCountAt(reply, "like").value_or(0);
    return comment;
}

} // namespace

ServiceAnswer ReadServiceAnswer(const WebAnswer& answer)
{
    ServiceAnswer read;
    read.status = answer.status;
    read.failure = answer.failure;
    // The last argument turns exceptions off: a body that is not JSON, an error page for example,
    // gives a discarded value, `code` stays absent and RefusalOf calls the answer Other.
    const json root = json::parse(answer.body.begin(), answer.body.end(), nullptr, false);
    const json* code = Member(root, "code");
    if (code && code->is_number_integer())
        read.code = code->get<std::int64_t>();
    // Copied, because `root` ends with this function.
    if (const json* data = Member(root, "data"))
        read.data = *data;
    return read;
}

std::optional<VideoDetails> ReadVideoDetails(const json& data)
{
    VideoDetails details;
    details.bvId = TextAt(data, "bvid");
    // A number at or beyond the limit leaves avNumber at 0, and the check at the end then rejects
    // the details.
    if (const std::optional<std::uint64_t> aid = CountAt(data, "aid"); aid && *aid < AvNumberLimit)
        details.avNumber = *aid;
    details.title = TextAt(data, "title");
    details.description = TextAt(data, "desc");
    details.cover = TextAt(data, "pic");
    details.publisher = TextAt(ObjectAt(data, "owner"), "name");
    details.published = TimeAt(data, "pubdate");
    details.views = CountAt(ObjectAt(data, "stat"), "view").value_or(0);
    if (const json* pages = Member(data, "pages"); pages && pages->is_array())
        for (const json& page : *pages)
            if (const auto cid = CountAt(page, "cid"))
                details.parts.push_back({*cid, TextAt(page, "part")});
    // Without a usable list of pages, the video's own cid makes one untitled part.
    if (details.parts.empty())
        if (const auto cid = CountAt(data, "cid"))
            details.parts.push_back({*cid, {}});
    // Later requests are built from both ids and a part's cid, so details without them are of no
    // use.
    if (details.bvId.empty() || details.avNumber == 0 || details.parts.empty())
        return std::nullopt;
    return details;
}

std::vector<std::string> ReadFileAddresses(const json& data)
{
    std::vector<std::string> addresses;
    const json* entries = Member(data, "durl");
    if (!entries || !entries->is_array() || entries->empty())
        return addresses;
    // Only the first entry is read. Its backups are taken even when its main address is missing,
    // so the result may consist of backups alone.
    const json& first = entries->front();
    if (std::string url = TextAt(first, "url"); !url.empty())
        addresses.push_back(std::move(url));
    if (const json* backups = Member(first, "backup_url"); backups && backups->is_array())
        for (const json& backup : *backups)
            if (backup.is_string() && !backup.get<std::string>().empty())
                addresses.push_back(backup.get<std::string>());
    return addresses;
}

std::vector<Comment> ReadComments(const json& data)
{
    std::vector<Comment> comments;
    // Holds the ids as raw JSON values, so that they can be compared whatever type the service
    // sends.
    std::set<json> seen;
    const json& pinned = ObjectAt(ObjectAt(data, "upper"), "top");
    // CommentOf accepts an object without an id, so the id is asked for too; otherwise an empty
    // object could become a blank pinned comment.
    if (const std::optional<Comment> comment = CommentOf(pinned); comment && Member(pinned, "rpid")) {
        comments.push_back(*comment);
        comments.back().pinned = true;
        seen.insert(*Member(pinned, "rpid"));
    }
    const json* replies = Member(data, "replies");
    if (!replies || !replies->is_array())
        return comments;
    for (const json& reply : *replies) {
        const json* id = Member(reply, "rpid");
        // The insert both looks up and records the id: with 5 pinned and replies 5, 7 and 7, the
        // result is 5 and 7. A reply without an id cannot be compared and is kept.
        if (id && !seen.insert(*id).second)
            continue;
        if (const std::optional<Comment> comment = CommentOf(reply))
            comments.push_back(*comment);
    }
    return comments;
}

CommentCounts ReadCommentCounts(const json& data)
{
    const json& page = ObjectAt(data, "page");
    // Absent counts stay absent instead of becoming 0, so CommentsOf can tell a count of zero from
    // none.
    return {SignedCountAt(page, "num"), SignedCountAt(page, "count")};
}

std::optional<SigningKeys> ReadSigningKeys(const json& data)
{
    const json& images = ObjectAt(data, "wbi_img");
    SigningKeys keys {FileStem(TextAt(images, "img_url")), FileStem(TextAt(images, "sub_url"))};
    // Both keys or none: a signature is mixed from the two together.
    if (!IsKey(keys.imageKey) || !IsKey(keys.subKey))
        return std::nullopt;
    return keys;
}

// RFC 6265's cookie-octet: printable ASCII but space, '"', ',', ';' and '\'. The device ids hold
// base64, with its "=", "+" and "/".
bool IsCookieValue(std::string_view value, std::size_t longest)
{
    return !value.empty() && value.size() <= longest
        && std::all_of(value.begin(), value.end(), [](unsigned char c) {
               // The bounds leave out the space, control characters, DEL and every byte beyond
               // ASCII; the listed characters would end or break up the cookie.
               return c > 0x20 && c < 0x7F && c != '"' && c != ',' && c != ';' && c != '\\';
           });
}

std::optional<DeviceIds> ReadDeviceIds(const json& data)
{
    DeviceIds ids {TextAt(data, "b_3"), TextAt(data, "b_4")};
    // One unfit id discards the pair, so a caller never gets one without the other.
    if (!IsCookieValue(ids.buvid3) || !IsCookieValue(ids.buvid4))
        return std::nullopt;
    return ids;
}
