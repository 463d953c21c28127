/*
 * Looks up one video: cuts the id out of the page address, requests the details as JSON, and fills
 * a FoundPage from the answer. The answer's "message" decides the path: anything but "success"
 * yields just a message for the user, and only after success are the file address, the cover and
 * the details read. Working text is GBK; the exported functions take and return UTF-8.
 */
#include "shortvideo/VideoDetail.h"

#include "shortvideo/json/ScriptJson.h"
#include "shortvideo/text/Gbk.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/ResponseText.h"

namespace {

const Gbk LocalPagePrefix = GbkOf(VideoPagePrefix);

// A field of the answer's data.<section>, in its JSON form. Every field is read afresh from the
// root through new documents, on purpose: each read stands alone, as the lookup always did.
Gbk DataField(ScriptJson& root, const Gbk& section, const Gbk& field)
{
    ScriptJson part = root.GetObject("data").GetObject(section);
    return part.GetJson(field);
}

Utf8 ErrorMessageFor(const Gbk& outcome)
{
    if (outcome == "video not found")
        return Utf8 {"未找到该视频！"};
    if (outcome == "video hidden")
        return Utf8 {"视频被隐藏！"};
    // Every other text ends here, an empty one included.
    return Utf8 {"未知 / 其他错误！"};
}

Gbk LocalVideoIdOf(const Gbk& address)
{
    // An address that does not contain the prefix passes through unchanged, and anything after the
    // id stays part of it.
    return WithoutEvery(address, LocalPagePrefix);
}

Gbk LocalDetailRequestAddress(const Gbk& videoId)
{
    return GbkOf("https://" + DetailApiHost + "/clip/v1/video/detail?video_id=") + videoId
        + "&need_playurl=1";
}

PageDetails DetailsOf(ScriptJson& root)
{
    const Gbk publisher = WithoutDoubleQuotes(DataField(root, "user", "name"));
    // Keeps the first 10 bytes, the date of a text such as "2024-01-02 03:04:05"; a shorter or
    // empty text is kept whole.
    const Gbk uploadTime {WithoutDoubleQuotes(DataField(root, "item", "upload_time")).bytes.substr(0, 10)};
    return {
        .publisher = "发布者：" + Utf8Of(publisher),
        .uploaded = "上传时间：" + Utf8Of(uploadTime),
        .views = "播放量：" + Utf8Of(DataField(root, "item", "watched_num")),
        .description = Utf8Of(ReadableText(DataField(root, "item", "description"))),
    };
}

} // namespace

std::string VideoIdOf(const std::string& address)
{
    return Utf8Of(LocalVideoIdOf(GbkOf(address)));
}

std::string DetailRequestAddress(const std::string& videoId)
{
    return Utf8Of(LocalDetailRequestAddress(GbkOf(videoId)));
}

FoundPage LookUpVideoDetail(Network& network, const std::string& address)
{
    ScriptJson root;
    const Gbk videoId = LocalVideoIdOf(GbkOf(address));
    // The body of an error status is parsed as well, because the reason for a refusal is read from
    // its "message".
    root.Parse(DecodeResponseText(
        BodyText(network.HttpGet(Utf8Of(LocalDetailRequestAddress(videoId)), ErrorStatus::KeepsTheBody))));

    FoundPage found;
    const Gbk outcome = WithoutDoubleQuotes(root.GetJson("message"));
    if (outcome != "success") {
        found.message = ErrorMessageFor(outcome);
        return found;
    }

    const Gbk fileAddress = WithoutDoubleQuotes(DataField(root, "item", "video_playurl"));
    found.fileAddress = Utf8Of(fileAddress);
    const Gbk coverAddress = WithoutDoubleQuotes(DataField(root, "item", "first_pic"));
    // A second request, made while the lookup runs. With GivesNoBody, the body of an error answer
    // is not taken for the picture.
    found.cover = network.HttpGet(Utf8Of(coverAddress), ErrorStatus::GivesNoBody);
    found.details = DetailsOf(root);
    return found;
}
