#pragma once

#include "core/Page.h"
#include "core/Web.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the main site's API answers hold, read from their JSON: every answer is
// {"code": number, "message": text, "data": ...}, code 0 on success. Texts are UTF-8. Anything
// missing or of another type than expected reads as absent.

struct ServiceAnswer {
    long status = 0; // the HTTP status; 0 when there was no answer
    WebFailure failure = WebFailure::None;
    std::optional<std::int64_t> code; // absent when the body is not such an answer
    nlohmann::json data;

    bool Succeeded() const { return status == 200 && code == 0; }
};
ServiceAnswer ReadServiceAnswer(const WebAnswer& answer);

struct VideoPart {
    std::uint64_t cid = 0;
    std::string title;
};

struct VideoDetails {
    std::string bvId;
    std::uint64_t avNumber = 0;
    std::string title;
    std::string description;
    std::string cover; // an address
    std::string publisher;
    std::int64_t published = 0; // Unix seconds
    std::uint64_t views = 0;
    std::vector<VideoPart> parts;
};
// Details with at least the ids and one part, or nothing.
std::optional<VideoDetails> ReadVideoDetails(const nlohmann::json& data);

// The addresses of the video's file, as the play-address answer gives them: the first of its
// first entry, then that entry's backups.
std::vector<std::string> ReadFileAddresses(const nlohmann::json& data);

// The counts of a page of comments, data.page.
struct CommentCounts {
    std::optional<std::int64_t> page; // num
    std::optional<std::int64_t> total; // count
};
CommentCounts ReadCommentCounts(const nlohmann::json& data);
// The page's comments, the pinned one first and once, each comment once.
std::vector<Comment> ReadComments(const nlohmann::json& data);

struct SigningKeys {
    std::string imageKey;
    std::string subKey;
};
// The keys named by the file names of data.wbi_img's two image addresses.
std::optional<SigningKeys> ReadSigningKeys(const nlohmann::json& data);

struct DeviceIds {
    std::string buvid3;
    std::string buvid4;
};
// The device ids that the service hands out, when both are fit to be sent as cookie values.
std::optional<DeviceIds> ReadDeviceIds(const nlohmann::json& data);

// Whether `value` may stand in a Cookie header as it is, and holds at most `longest` bytes.
bool IsCookieValue(std::string_view value, std::size_t longest = 256);
