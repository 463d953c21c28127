#include "shortvideo/VideoDetail.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/json/ScriptJson.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/ResponseText.h"

namespace {

const Text LocalPagePrefix = Local(VideoPagePrefix);

// A field of the answer's data.<section>, in its JSON form. Every field is read afresh from the
// root through new documents, on purpose: each read stands alone, as the lookup always did.
Text DataField(ScriptJson& root, const Text& section, const Text& field)
{
    ScriptJson part = root.GetObject("data").GetObject(section);
    return part.GetJson(field);
}

Utf8 ErrorMessageFor(const Text& outcome)
{
    if (outcome == "video not found")
        return Utf8 {"未找到该视频！"};
    if (outcome == "video hidden")
        return Utf8 {"视频被隐藏！"};
    return Utf8 {"未知 / 其他错误！"};
}

Text LocalVideoIdOf(const Text& address)
{
    return WithoutEvery(address, LocalPagePrefix);
}

Text LocalDetailRequestAddress(const Text& videoId)
{
    return Local("https://" + DetailApiHost + "/clip/v1/video/detail?video_id=") + videoId
        + "&need_playurl=1";
}

PageDetails DetailsOf(ScriptJson& root)
{
    const Text publisher = WithoutDoubleQuotes(DataField(root, "user", "name"));
    const Text uploadTime = WithoutDoubleQuotes(DataField(root, "item", "upload_time")).substr(0, 10);
    return {
        .publisher = "发布者：" + LocalToUtf8(publisher),
        .uploaded = "上传时间：" + LocalToUtf8(uploadTime),
        .views = "播放量：" + LocalToUtf8(DataField(root, "item", "watched_num")),
        .description = LocalToUtf8(ReadableText(DataField(root, "item", "description"))),
    };
}

} // namespace

std::string VideoIdOf(const std::string& address)
{
    return LocalToUtf8(LocalVideoIdOf(Local(address)));
}

std::string DetailRequestAddress(const std::string& videoId)
{
    return LocalToUtf8(LocalDetailRequestAddress(Local(videoId)));
}

FoundPage LookUpVideoDetail(Network& network, const std::string& address)
{
    ScriptJson root;
    const Text videoId = LocalVideoIdOf(Local(address));
    root.Parse(DecodeResponseText(
        BodyText(network.HttpGet(LocalDetailRequestAddress(videoId), ErrorStatus::KeepsTheBody))));

    FoundPage found {.reachedAVideo = true};
    const Text outcome = WithoutDoubleQuotes(root.GetJson("message"));
    if (outcome != "success") {
        found.message = ErrorMessageFor(outcome);
        return found;
    }

    const Text fileAddress = WithoutDoubleQuotes(DataField(root, "item", "video_playurl"));
    found.fileAddress = LocalToUtf8(fileAddress);
    const Text coverAddress = WithoutDoubleQuotes(DataField(root, "item", "first_pic"));
    found.cover = network.HttpGet(coverAddress, ErrorStatus::GivesNoBody);
    found.details = DetailsOf(root);
    return found;
}
