/*
 * Turns one DashFiles into two matching halves of a fake video service: DashAnswer writes the JSON
 * play-address answer, and DashStreamRoutes the table of files behind its addresses. Both take
 * their paths from DashPictureTarget and DashSoundTarget, so the answer's addresses have routes as
 * long as both functions get the same DashFiles. On the way to the answer, StreamOf fills the
 * fields that pictures and sounds share, PictureOf and SoundOf add their own, and Written makes
 * text of the finished JSON. The functions keep no state that changes between calls.
 */
#pragma once

#include "core/Streams.h"
#include "support/TestStreams.h"

#include <nlohmann/json.hpp>

#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Play-address answers that serve a video as separate picture and sound streams (DASH), in the
// shape the main site gives them: every field of a stream in both spellings, the addresses with
// a query that holds commas, "&" written as \u0026. The addresses point at the local fake service
// ({port} stands for its port), where DashStreamRoutes serves the files.

struct DashPicture {
    int quality = 80;
    VideoCodec codec = VideoCodec::Avc;
};

struct DashFiles {
    // The order matters: the first picture's quality becomes the answer's "quality", and the
    // "video" list keeps this order.
    std::vector<DashPicture> pictures = {{80, VideoCodec::Avc}, {80, VideoCodec::Hevc}, {64, VideoCodec::Avc},
        {64, VideoCodec::Hevc}, {32, VideoCodec::Avc}, {16, VideoCodec::Avc}};
    // Sound ids: 30250 goes to "dolby", 30251 to "flac", the others to "audio". None: a silent
    // video, its "audio" null.
    std::vector<int> sounds = {Audio192K, Audio132K, Audio64K};
    // The video's qualities, best first (support_formats, accept_quality); none: those of the
    // pictures.
    std::vector<int> qualities = {};
    // Gives both the duration stated in the answer and the length asked of the test streams, so
    // the two agree.
    int seconds = 4;
    std::string site = "https://localhost:{port}";
    std::uint64_t cid = 244954665;
};

// Where the fake service serves a picture or a sound stream, without the query.
inline std::string DashPictureTarget(const DashFiles& files, const DashPicture& picture);
// Both targets are declared ahead because PictureOf and SoundOf call them, while the definition of
// the picture one needs FileNumberOf from the namespace below.
inline std::string DashSoundTarget(const DashFiles& files, int id);

namespace dash_answers {

struct QualityNames {
    int quality;
    const char* format;
    const char* description;
    const char* display;
    const char* superscript;
    int width;
    int height;
};

// Looks the quality up in a fixed table. An unknown one keeps its number and gets the format
// "flv", empty names and 640 x 360, so callers need no failure case.
inline QualityNames NamesOf(int quality)
{
    static const std::vector<QualityNames> names = {
        {127, "hdflv2", "8K 超高清", "8K", "", 7680, 4320},
        {126, "hdflv2", "杜比视界", "杜比视界", "", 3840, 2160},
        {125, "hdflv2", "HDR 真彩色", "HDR", "", 3840, 2160},
        {120, "hdflv2", "4K 超清", "4K", "", 3840, 2160},
        {116, "hdflv2", "1080P 60帧", "1080P", "60帧", 1920, 1080},
        {112, "hdflv2", "1080P 高码率", "1080P", "高码率", 1920, 1080},
        {100, "hdflv2", "智能修复", "智能修复", "", 1920, 1080},
        {80, "flv", "1080P 高清", "1080P", "", 1920, 1080},
        {74, "flv720_p60", "720P 60帧", "720P", "60帧", 1280, 720},
        {64, "flv720", "720P 准高清", "720P", "", 1280, 720},
        {32, "flv480", "480P 标清", "480P", "", 852, 480},
        {16, "mp4", "360P 流畅", "360P", "", 640, 360},
        {6, "mp4", "240P 极速", "240P", "", 426, 240},
    };
    for (const QualityNames& known : names)
        if (known.quality == quality)
            return known;
    return {quality, "flv", "", "", "", 640, 360};
}

// Avc leaves the switch for the return below it, which also serves a value outside the named
// codecs, so every path returns a string.
inline const char* CodecsOf(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::Hevc: return "hev1.1.6.L150.90";
    case VideoCodec::Av1: return "av01.0.08M.08.0.110.01.01.01.0";
    case VideoCodec::Avc: break;
    }
    return "avc1.640032";
}

inline const char* SoundCodecsOf(int id)
{
    return id == AudioDolby ? "ec-3" : id == AudioHiRes ? "fLaC" : "mp4a.40.2";
}

// An id outside the five named ones still gets a bandwidth, so a test can list a made-up sound
// without extending the switch.
inline std::uint64_t SoundBandwidthOf(int id)
{
    switch (id) {
    case Audio64K: return 31703;
    case Audio132K: return 76436;
    case Audio192K: return 154906;
    case AudioDolby: return 448000;
    case AudioHiRes: return 1140000;
    default: return 64000;
    }
}

// The number in a stream's file name, as the service numbers its files.
inline int FileNumberOf(const DashPicture& picture)
{
    // Quality 80 gives 30080 in Avc, 100080 in Hevc and 200080 in Av1, so one quality in several
    // codecs gets separate files and routes. The highest quality in the table, 127, gives 30127 in
    // Avc, still below the sound ids 30250 and 30251.
    switch (picture.codec) {
    case VideoCodec::Hevc: return 100000 + picture.quality;
    case VideoCodec::Av1: return 200000 + picture.quality;
    case VideoCodec::Avc: break;
    }
    return 30000 + picture.quality;
}

// Starts with its own "?", so it is appended straight to a target. The "&" stand plain here;
// Written escapes them once the whole answer is put together.
inline const std::string Query
    = "?e=ig8euxZM2rNcNbdlhoNvNC8BqJIzNbfqXBvEqxTEto8BTrNvN0GvT90W5JZMkX_"
      "YN0MvXg8gNEV4NC8xNEV4N03eN0B5tZlqNxTEto8BTrNvNeZVuJ10Kj_"
      "g2UB02J0mN0B5tZlqNCNEto8BTrNvNC7MTX502C8f2jmMQJ6mqF2fka1mqx6gqj0eN0B5tZlqNCNEto8BTrNvNC7MTX502"
      "&uipk=5&nbs=1&deadline=1745411269&gen=playurlv2&os=cosbv&oi=0&trid=8b7a6c5d4e3f2a1b0c9d8e7f6a5b4c3du"
      "&mid=0&platform=pc&upsig=5d2f8c1a9b3e4f6a7c8d9e0f1a2b3c4d&uparams=e,uipk,nbs,deadline,gen,os,oi,trid,"
      "mid,platform"
      "&bvc=vod&nettype=0&orderid=0,3&buvid=&build=0&f=u_0_0&agrr=1&bw=96716&logo=80000000";

inline nlohmann::ordered_json SegmentsOf(const char* initialization, const char* index)
{
    return {{"Initialization", initialization}, {"indexRange", index}};
}

// Holds the same two ranges as SegmentsOf under the other spelling of the keys. StreamOf must pass
// equal values to both, or the two spellings of a stream would disagree.
inline nlohmann::ordered_json SnakeSegmentsOf(const char* initialization, const char* index)
{
    return {{"initialization", initialization}, {"index_range", index}};
}

// The fields that every stream holds, the address ones both ways.
inline nlohmann::ordered_json StreamOf(const DashFiles& files, const std::string& target)
{
    const std::string base = files.site + target + Query;
    // array() states outright that a single address is still a list, so the result does not hang
    // on how the library reads braces around one value.
    const nlohmann::ordered_json backups
        = nlohmann::ordered_json::array({"https://127.0.0.1:{port}" + target + Query});
    return {{"baseUrl", base}, {"base_url", base}, {"backupUrl", backups}, {"backup_url", backups},
        {"startWithSap", 1}, {"start_with_sap", 1}, {"SegmentBase", SegmentsOf("0-1159", "1160-2019")},
        {"segment_base", SnakeSegmentsOf("0-1159", "1160-2019")}};
}

inline nlohmann::ordered_json PictureOf(const DashFiles& files, const DashPicture& picture)
{
    const QualityNames names = NamesOf(picture.quality);
    nlohmann::ordered_json stream = StreamOf(files, DashPictureTarget(files, picture));
    // update() adds these keys to those from StreamOf, and ordered_json keeps the order of
    // insertion, so the address fields come first in the text. The bandwidth depends on the codec
    // alone: two Avc pictures of different quality state the same one.
    stream.update(
        {{"id", picture.quality}, {"bandwidth", picture.codec == VideoCodec::Avc ? 1916748 : 772828},
            {"mimeType", "video/mp4"}, {"mime_type", "video/mp4"}, {"codecs", CodecsOf(picture.codec)},
            {"width", names.width}, {"height", names.height}, {"frameRate", "30.303"},
            {"frame_rate", "30.303"}, {"sar", "1:1"}, {"codecid", static_cast<int>(picture.codec)}});
    return stream;
}

inline nlohmann::ordered_json SoundOf(const DashFiles& files, int id)
{
    nlohmann::ordered_json stream = StreamOf(files, DashSoundTarget(files, id));
    // A sound carries the same keys as a picture, with 0 or an empty string where only a picture
    // has a value, so a reader finds every key in both kinds.
    stream.update({{"id", id}, {"bandwidth", SoundBandwidthOf(id)}, {"mimeType", "audio/mp4"},
        {"mime_type", "audio/mp4"}, {"codecs", SoundCodecsOf(id)}, {"width", 0}, {"height", 0},
        {"frameRate", ""}, {"frame_rate", ""}, {"sar", ""}, {"codecid", 0}});
    return stream;
}

inline std::vector<int> QualitiesOf(const DashFiles& files)
{
    // A list given by the test is returned as it stands, neither sorted nor freed of duplicates.
    // It may name qualities that have no picture.
    if (!files.qualities.empty())
        return files.qualities;
    std::vector<int> qualities;
    for (const DashPicture& picture : files.pictures)
        if (std::find(qualities.begin(), qualities.end(), picture.quality) == qualities.end())
            qualities.push_back(picture.quality);
    // Sorting through reverse iterators puts the highest first: the default pictures 80, 80, 64,
    // 64, 32, 16 have become 80, 64, 32, 16.
    std::sort(qualities.rbegin(), qualities.rend());
    return qualities;
}

inline nlohmann::ordered_json FormatOf(const DashFiles& files, int quality)
{
    const QualityNames names = NamesOf(quality);
    nlohmann::ordered_json codecs = nlohmann::ordered_json::array();
    for (const DashPicture& picture : files.pictures)
        if (picture.quality == quality)
            codecs.push_back(CodecsOf(picture.codec));
    // A quality that is offered but has no picture in the answer still names two codecs, so its
    // "codecs" list is not empty.
    if (codecs.empty())
        codecs = {CodecsOf(VideoCodec::Avc), CodecsOf(VideoCodec::Hevc)};
    return {{"quality", quality}, {"format", names.format}, {"new_description", names.description},
        {"display_desc", names.display}, {"superscript", names.superscript}, {"codecs", codecs}};
}

// The answer's text as the service writes it, "&" as \u0026.
inline std::string Written(const nlohmann::ordered_json& answer)
{
    // Works on the dumped text because dump() leaves "&" as it is, and escaping it earlier would
    // double the backslash. JSON syntax has no "&" of its own, so only string contents change, and
    // a parser reads the same strings back.
    std::string text;
    for (const char character : answer.dump())
        text += character == '&' ? std::string("\\u0026") : std::string(1, character);
    return text;
}

} // namespace dash_answers

// With the default cid, picture 80 in Avc gets the file name "244954665-1-30080.m4s". The two
// folders before the cid are fixed and do not follow it.
inline std::string DashPictureTarget(const DashFiles& files, const DashPicture& picture)
{
    const std::string cid = std::to_string(files.cid);
    return "/upgcxcode/65/46/" + cid + "/" + cid + "-1-" + std::to_string(dash_answers::FileNumberOf(picture))
        + ".m4s";
}
// The sound id stands in the file name unchanged, where a picture has the number from
// FileNumberOf.
inline std::string DashSoundTarget(const DashFiles& files, int id)
{
    const std::string cid = std::to_string(files.cid);
    return "/upgcxcode/65/46/" + cid + "/" + cid + "-1-" + std::to_string(id) + ".m4s";
}

// The first address of a stream, as the answer gives it.
inline std::string DashPictureAddress(const DashFiles& files, const DashPicture& picture)
{
    // Joins the same three parts as StreamOf, so it equals "baseUrl" after parsing. In the raw
    // text of the answer the "&" are escaped and a plain search for this address fails.
    return files.site + DashPictureTarget(files, picture) + dash_answers::Query;
}
inline std::string DashSoundAddress(const DashFiles& files, int id)
{
    return files.site + DashSoundTarget(files, id) + dash_answers::Query;
}

// The play-address answer that holds `files`: {"code":0,"message":"0","ttl":1,"data":{...}}.
inline std::string DashAnswer(const DashFiles& files)
{
    using namespace dash_answers;
    using json = nlohmann::ordered_json;
    const std::vector<int> qualities = QualitiesOf(files);
    json formats = json::array(), descriptions = json::array();
    std::string acceptFormat;
    // Fills three lists in step, so entry n of each belongs to quality n. The default files give
    // the accept_format "flv,flv720,flv480,mp4"; a format shared by several qualities is repeated
    // for each.
    for (const int quality : qualities) {
        formats.push_back(FormatOf(files, quality));
        descriptions.push_back(NamesOf(quality).description);
        acceptFormat += (acceptFormat.empty() ? "" : ",") + std::string(NamesOf(quality).format);
    }
    json video = json::array(), audio = json::array(), dolby = json::array(), flac = nullptr;
    for (const DashPicture& picture : files.pictures)
        video.push_back(PictureOf(files, picture));
    // The id decides where a sound goes. "dolby" collects a list, while "flac" has room for one
    // stream and stays null without it. If only such sounds are given, "audio" is an empty list;
    // it is null only when there are no sounds at all.
    for (const int id : files.sounds) {
        if (id == AudioDolby)
            dolby.push_back(SoundOf(files, id));
        else if (id == AudioHiRes)
            flac = {{"display", true}, {"audio", SoundOf(files, id)}};
        else
            audio.push_back(SoundOf(files, id));
    }
    // Without pictures the best offered quality is taken, so at least one of the two lists must
    // hold an entry for front() to be valid.
    const int played = files.pictures.empty() ? qualities.front() : files.pictures.front().quality;
    // The "timelength" is in milliseconds and slightly off the whole seconds: 4 seconds give 4037,
    // while "duration" says 4. The dolby "type" is 2 with a Dolby sound and 0 without, when its
    // "audio" is null.
    const json data = {{"from", "local"}, {"result", "suee"}, {"message", ""}, {"quality", played},
        {"format", NamesOf(played).format}, {"timelength", files.seconds * 1000 + 37},
        {"accept_format", acceptFormat}, {"accept_description", descriptions}, {"accept_quality", qualities},
        {"video_codecid", 7}, {"seek_param", "start"}, {"seek_type", "offset"},
        {"dash",
            {{"duration", files.seconds}, {"minBufferTime", 1.5}, {"min_buffer_time", 1.5}, {"video", video},
                {"audio", files.sounds.empty() ? json(nullptr) : audio},
                {"dolby",
                    {{"type", dolby.empty() ? 0 : 2}, {"audio", dolby.empty() ? json(nullptr) : dolby}}},
                {"flac", flac}}},
        {"support_formats", formats}, {"high_format", nullptr}, {"last_play_time", 0}, {"last_play_cid", 0}};
    return Written({{"code", 0}, {"message", "0"}, {"ttl", 1}, {"data", data}});
}

// The fake service's routes for the stream files of `files`, made with TestStreams.h, each
// refused (403) without the site's Referer, as the service's file servers refuse it.
inline QJsonObject DashStreamRoutes(const DashFiles& files)
{
    QJsonObject routes;
    const auto route = [](const QString& file) {
        return QJsonObject {{"file", file}, {"type", "video/mp4"}, {"referer", "https://www.bilibili.com/"}};
    };
    // The "*" after the path lets the route match whatever query follows. The file depends on
    // codec and length only, so pictures of different quality in one codec are served the same
    // test stream.
    for (const DashPicture& picture : files.pictures) {
        const TestPicture kind = picture.codec == VideoCodec::Hevc ? TestPicture::Hevc
            : picture.codec == VideoCodec::Av1                     ? TestPicture::Av1
                                                                   : TestPicture::Avc;
        routes.insert(QString::fromStdString(DashPictureTarget(files, picture)) + "*",
            route(TestPictureStream(kind, files.seconds)));
    }
    // Any id but the Dolby and Hi-Res ones is served as AAC, in line with the codec string from
    // SoundCodecsOf.
    for (const int id : files.sounds) {
        const TestSound kind = id == AudioDolby ? TestSound::Eac3
            : id == AudioHiRes                  ? TestSound::Flac
                                                : TestSound::Aac;
        routes.insert(QString::fromStdString(DashSoundTarget(files, id)) + "*",
            route(TestSoundStream(kind, files.seconds)));
    }
    return routes;
}
