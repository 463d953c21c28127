#include "shortvideo/VideoDetail.h"

#include "platform/conversion/TextConversion.h"
#include "shortvideo/json/ScriptJson.h"
#include "shortvideo/text/Replace.h"
#include "shortvideo/text/ResponseText.h"

namespace {

// A field of the answer's data.<section>, in its JSON form. Every field is read afresh from the
// root through new documents, on purpose: each read stands alone, as the lookup always did.
Text DataField(ScriptJson& root, const Text& section, const Text& field)
{
    ScriptJson part = root.GetObject("data").GetObject(section);
    return part.GetJson(field);
}

Text ErrorMessageFor(const Text& outcome)
{
    if (outcome == "video not found")
        return Local("未找到该视频！");
    if (outcome == "video hidden")
        return Local("视频被隐藏！");
    return Local("未知 / 其他错误！");
}

} // namespace

Text VideoIdOf(const Text& address)
{
    return WithoutEvery(address, VideoPagePrefix);
}

Text DetailRequestAddress(const Text& videoId)
{
    return "https://" + DetailApiHost + "/clip/v1/video/detail?video_id=" + videoId + "&need_playurl=1";
}

void LookUpVideoDetail(Host& host, Text& currentPlayUrl, const Text& address)
{
    ScriptJson root;
    const Text videoId = VideoIdOf(address);
    root.Parse(
        DecodeResponseText(BodyText(host.HttpGet(DetailRequestAddress(videoId), ErrorStatus::KeepsTheBody))));

    const Text outcome = WithoutDoubleQuotes(root.GetJson("message"));
    if (outcome != "success") {
        host.ShowMessage(ErrorMessageFor(outcome), MessageStyle::Error);
        return;
    }

    currentPlayUrl = WithoutDoubleQuotes(DataField(root, "item", "video_playurl"));
    host.WriteEditText(Control::下载地址框, currentPlayUrl);

    const Text coverAddress = WithoutDoubleQuotes(DataField(root, "item", "first_pic"));
    host.WritePicture(Control::封面, host.HttpGet(coverAddress, ErrorStatus::GivesNoBody));

    const Text publisher = WithoutDoubleQuotes(DataField(root, "user", "name"));
    host.WriteLabelCaption(Control::发布者, Local("发布者：") + publisher);

    const Text uploadTime = WithoutDoubleQuotes(DataField(root, "item", "upload_time")).substr(0, 10);
    host.WriteLabelCaption(Control::上传时间, Local("上传时间：") + uploadTime);

    host.WriteLabelCaption(Control::播放量, Local("播放量：") + DataField(root, "item", "watched_num"));

    host.WriteLabelCaption(Control::描述, ReadableText(DataField(root, "item", "description")));
}
