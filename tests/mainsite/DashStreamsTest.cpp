/*
 * Checks, without network or window, the three steps from a play answer to the quality menu:
 * ReadDashStreams turns the answer's data into streams, ChooseStreams picks one picture and at
 * most one sound among them, and MenuOf lists what can be chosen and why the rest cannot. The
 * reading tests use JSON, either written out here or built by the support code, and cover damaged
 * fields as well as good ones. The choosing and menu tests start from the Streams helper, so they
 * do not depend on the reading.
 */
#include "mainsite/DashStreams.h"

#include "support/DashAnswers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using testing::ElementsAre;
using testing::IsEmpty;

// ReadDashStreams takes the data member and not the whole answer. at() throws when the member is
// missing, so a badly built answer ends the test instead of reading as a video without streams.
json DataOf(const std::string& answer)
{
    return json::parse(answer).at("data");
}

// Reduces the streams to one field, so that a single ElementsAre checks number and order together.
// IdsOf does the same for the sound.
std::vector<int> QualitiesOf(const std::vector<VideoStream>& video)
{
    std::vector<int> qualities;
    for (const VideoStream& stream : video)
        qualities.push_back(stream.quality);
    return qualities;
}

std::vector<int> IdsOf(const std::vector<AudioStream>& audio)
{
    std::vector<int> ids;
    for (const AudioStream& stream : audio)
        ids.push_back(stream.id);
    return ids;
}

TEST(ReadDashStreams, ReadsEveryStreamOfTheServicesAnswer)
{
    DashFiles files;
    files.sounds = {Audio192K, Audio132K, Audio64K, AudioDolby, AudioHiRes};
    files.qualities = {120, 116, 80, 64, 32, 16};
    const std::optional<DashStreams> streams = ReadDashStreams(DataOf(DashAnswer(files)));

    ASSERT_TRUE(streams);
    EXPECT_EQ(streams->durationSeconds, 4);
    // The streams keep the order of the answer, and a quality occurs once for each of its codecs.
    // The HEVC stream of 80 is therefore at index 1, which the next line relies on.
    EXPECT_THAT(QualitiesOf(streams->video), ElementsAre(80, 80, 64, 64, 32, 16));
    const VideoStream& hevc = streams->video[1];
    EXPECT_EQ(hevc.codec, VideoCodec::Hevc);
    EXPECT_EQ(hevc.codecs, "hev1.1.6.L150.90");
    EXPECT_EQ(hevc.bandwidth, 772828u);
    EXPECT_EQ(hevc.width, 1920);
    EXPECT_EQ(hevc.height, 1080);
    const std::string target = DashPictureTarget(files, {80, VideoCodec::Hevc});
    // The "{port}" stays in the expected addresses because nothing is fetched here and the reader
    // passes the text through unchanged.
    EXPECT_THAT(hevc.addresses,
        ElementsAre(DashPictureAddress(files, {80, VideoCodec::Hevc}),
            "https://127.0.0.1:{port}" + target + dash_answers::Query));
    EXPECT_THAT(hevc.addresses[0], testing::HasSubstr("&orderid=0,3&")) << "the \\u0026 read as '&'";

    EXPECT_THAT(IdsOf(streams->audio), ElementsAre(Audio192K, Audio132K, Audio64K, AudioDolby, AudioHiRes));
    EXPECT_EQ(streams->audio[0].codecs, "mp4a.40.2");
    EXPECT_EQ(streams->audio[0].bandwidth, 154906u);
    EXPECT_EQ(streams->audio[3].codecs, "ec-3");
    EXPECT_EQ(streams->audio[4].codecs, "fLaC");
    EXPECT_EQ(streams->audio[4].addresses.front(), DashSoundAddress(files, AudioHiRes));

    // One format for each of the six qualities asked for, though 120 and 116 have no stream. That
    // difference is what lets MenuOf name a quality that cannot be had.
    ASSERT_EQ(streams->formats.size(), 6u);
    EXPECT_EQ(streams->formats[0].quality, 120);
    EXPECT_EQ(streams->formats[0].description, "4K 超清");
    EXPECT_EQ(streams->formats[2].description, "1080P 高清");
    EXPECT_EQ(streams->formats[5].quality, 16);
}

TEST(ReadDashStreams, ReadsEachFieldInEitherSpellingWithThePeerNodesLast)
{
    // The mcdn host marks the peer node. In the first case it is the main address with two backups
    // behind it, and the result still puts it last: vendor, own, peer. The order among the others
    // stays as the answer gave it.
    const std::string peer = "https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/v-1-30080.m4s?a=1";
    const std::string vendor = "https://upos-sz-mirror08c.bilivideo.com/v-1-30080.m4s?a=1";
    const std::string own = "https://cn-gddg-ct-01-01.bilivideo.com/v-1-30080.m4s?a=1";
    struct Case {
        const char* name;
        // A fragment of JSON that is pasted into both a picture and a sound stream, so each case
        // checks that the two kinds read their addresses alike.
        std::string stream;
        std::vector<std::string> addresses;
    };
    // A field that is null in one spelling must not hide the other: with baseUrl null and base_url
    // given, base_url is taken. Backups that are null, empty or not text are skipped without
    // losing the main address.
    for (const Case& c :
        std::vector<Case> {
            {"camelCase", R"("baseUrl":")" + peer + R"(","backupUrl":[")" + vendor + R"(",")" + own + R"("])",
                {vendor, own, peer}},
            {"snake_case", R"("base_url":")" + vendor + R"(","backup_url":[")" + own + R"("])",
                {vendor, own}},
            {"backups null", R"("baseUrl":")" + vendor + R"(","backupUrl":null,"backup_url":null)", {vendor}},
            {"backups empty", R"("baseUrl":")" + vendor + R"(","backupUrl":[],"backup_url":[])", {vendor}},
            {"camelCase null, snake_case there",
                R"("baseUrl":null,"base_url":")" + own + R"(","backupUrl":null,"backup_url":[")" + vendor
                    + R"("])",
                {own, vendor}},
            {"backups not text", R"("baseUrl":")" + vendor + R"(","backupUrl":[7,null,"",{}])", {vendor}},
        }) {
        SCOPED_TRACE(c.name);
        const json data = json::parse(R"({"dash":{"video":[{"id":80,"codecid":7,)" + c.stream
            + R"(}],"audio":[{"id":30280,)" + c.stream + "}]}}");
        const std::optional<DashStreams> streams = ReadDashStreams(data);
        // An ASSERT in the loop ends the whole test and not just this case; the trace above says
        // which case it was.
        ASSERT_TRUE(streams);
        ASSERT_EQ(streams->video.size(), 1u);
        EXPECT_EQ(streams->video[0].addresses, c.addresses);
        ASSERT_EQ(streams->audio.size(), 1u);
        EXPECT_EQ(streams->audio[0].addresses, c.addresses);
    }
}

TEST(ReadDashStreams, ASilentVideoHasNoSoundAndDolbysAndHiResSoundComeAfterTheOthers)
{
    DashFiles silent;
    silent.sounds = {};
    const std::optional<DashStreams> none = ReadDashStreams(DataOf(DashAnswer(silent)));
    ASSERT_TRUE(none);
    // Checks the test's own input: a silent video is one whose audio is null in the answer, which
    // the reader has to tell from a list.
    EXPECT_EQ(DataOf(DashAnswer(silent))["dash"]["audio"], nullptr);
    EXPECT_THAT(none->audio, IsEmpty());
    EXPECT_EQ(none->video.size(), silent.pictures.size());

    DashFiles rich;
    // Given in the reverse of the order wanted. An ordinary sound comes first, then Dolby's, then
    // Hi-Res, so the special ones never stand in front of a sound that plays by default.
    rich.sounds = {AudioHiRes, AudioDolby, Audio64K};
    const std::optional<DashStreams> all = ReadDashStreams(DataOf(DashAnswer(rich)));
    ASSERT_TRUE(all);
    EXPECT_THAT(IdsOf(all->audio), ElementsAre(Audio64K, AudioDolby, AudioHiRes));
}

TEST(ReadDashStreams, LeavesOutStreamsOfUnknownCodecsOrWithoutIdOrAddress)
{
    // Two of the six pictures survive. Codec number 14 is not known, the third has no codec, the
    // fourth no id, and the fifth has an empty address and no backups. Of the sounds, the second
    // lacks its id and the third an address. One bad entry does not cost the good ones.
    const json data = json::parse(R"({"dash":{"video":[
        {"id":80,"codecid":7,"baseUrl":"https://a/7.m4s"},
        {"id":80,"codecid":14,"baseUrl":"https://a/14.m4s"},
        {"id":80,"baseUrl":"https://a/none.m4s"},
        {"codecid":12,"baseUrl":"https://a/noid.m4s"},
        {"id":64,"codecid":12,"baseUrl":"","backupUrl":[]},
        {"id":120,"codecid":13,"base_url":"https://a/13.m4s"}],
      "audio":[{"id":30216,"baseUrl":"https://a/30216.m4s"},{"baseUrl":"https://a/noid.m4s"},{"id":30232}]}})");
    const std::optional<DashStreams> streams = ReadDashStreams(data);
    ASSERT_TRUE(streams);
    ASSERT_EQ(streams->video.size(), 2u);
    EXPECT_EQ(streams->video[0].addresses.front(), "https://a/7.m4s");
    EXPECT_EQ(streams->video[1].codec, VideoCodec::Av1);
    EXPECT_THAT(IdsOf(streams->audio), ElementsAre(Audio64K));
}

TEST(ReadDashStreams, AnythingOfTheWrongTypeReadsAsAbsent)
{
    // Where dash is not an object the result is nullopt, which means that the answer has no
    // separate streams at all, as with the first text, whose video is one file. The group below
    // differs: dash is an object, and the result is present even when it holds no stream.
    for (const char* text : {
             R"({"durl":[{"url":"https://a/v.mp4"}]})",
             R"({"dash":null})",
             R"({"dash":[]})",
             R"({"dash":"x"})",
             R"([])",
             R"(null)",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadDashStreams(json::parse(text)), std::nullopt);
    }
    struct Case {
        const char* text;
        std::size_t video;
        std::size_t audio;
    };
    // Numbers must be whole and fit their type: "80" is text, -80 is negative, 7.0 is a fraction
    // in JSON's eyes and 99999999999 is above the 2147483647 of a 32-bit int. Each costs the
    // stream, because id, codec and address are needed to play it. In the last case those three
    // are good, so the stream stays and its other fields fall back to zero or empty.
    for (const Case& c :
        {
            Case {R"({"dash":{}})", 0, 0},
            Case {R"({"dash":{"video":{"id":80},"audio":{"id":30280},"dolby":[],"flac":[]}})", 0, 0},
            Case {
                R"({"dash":{"video":[null,1,"x",[]],"audio":[null],"dolby":{"audio":{}},"flac":{"audio":[]}}})",
                0, 0},
            Case {R"({"dash":{"video":[{"id":"80","codecid":7,"baseUrl":"https://a/v"}]}})", 0, 0},
            Case {R"({"dash":{"video":[{"id":-80,"codecid":7,"baseUrl":"https://a/v"}]}})", 0, 0},
            Case {R"({"dash":{"video":[{"id":80,"codecid":7.0,"baseUrl":"https://a/v"}]}})", 0, 0},
            Case {R"({"dash":{"video":[{"id":99999999999,"codecid":7,"baseUrl":"https://a/v"}]}})", 0, 0},
            Case {R"({"dash":{"video":[{"id":80,"codecid":7,"baseUrl":["https://a/v"]}]}})", 0, 0},
            Case {R"({"dash":{"duration":"4","video":[{"id":80,"codecid":7,"baseUrl":"https://a/v",
                 "bandwidth":-1,"width":"1920","height":1e3,"codecs":7}],
                 "audio":[{"id":30280,"baseUrl":"https://a/s","bandwidth":"x"}]},
                 "support_formats":{"quality":80}})",
                1, 1},
        }) {
        SCOPED_TRACE(c.text);
        const std::optional<DashStreams> streams = ReadDashStreams(json::parse(c.text));
        ASSERT_TRUE(streams);
        EXPECT_EQ(streams->video.size(), c.video);
        EXPECT_EQ(streams->audio.size(), c.audio);
        // Zero in every case: most texts give no duration, and the last gives it as the text "4",
        // which is not read as a number.
        EXPECT_EQ(streams->durationSeconds, 0);
        EXPECT_THAT(streams->formats, IsEmpty());
        // Has something to check in the last case alone, the one with a stream: bandwidth -1,
        // width "1920", height 1e3 and codecs 7 are all of the wrong kind.
        for (const VideoStream& stream : streams->video) {
            EXPECT_EQ(stream.bandwidth, 0u);
            EXPECT_EQ(stream.width, 0);
            EXPECT_EQ(stream.height, 0);
            EXPECT_EQ(stream.codecs, "");
        }
        for (const AudioStream& stream : streams->audio)
            EXPECT_EQ(stream.bandwidth, 0u);
    }
}

TEST(ReadDashStreams, TheVideosQualitiesAreBestFirstAndEachOnce)
{
    // The formats stand beside dash and are read even when dash is empty. From 32, 120, a text
    // "64", an entry without a quality, null, a second 32 and 80, there remain 120, 80 and 32. The
    // first description of 32 wins, and 80 keeps its place with an empty name.
    const json data = json::parse(R"({"dash":{},"support_formats":[
        {"quality":32,"new_description":"480P 标清"},{"quality":120,"new_description":"4K 超清"},
        {"quality":"64"},{"new_description":"无"},null,{"quality":32,"new_description":"又一个"},
        {"quality":80,"new_description":null}]})");
    const std::optional<DashStreams> streams = ReadDashStreams(data);
    ASSERT_TRUE(streams);
    std::vector<std::pair<int, std::string>> formats;
    for (const QualityFormat& format : streams->formats)
        formats.emplace_back(format.quality, format.description);
    EXPECT_THAT(
        formats, ElementsAre(std::pair(120, "4K 超清"), std::pair(80, ""), std::pair(32, "480P 标清")));
}

// Streams made straight, one address each, for the choice among them.
DashStreams Streams(const std::vector<DashPicture>& pictures, const std::vector<int>& sounds)
{
    DashStreams streams;
    // Quality, codec and address are filled, the rest is blank or zero. A choice made from these
    // streams can thus rest on nothing but the quality, the codec and the sound's id. The address
    // holds the number that belongs to the picture, which tells later which stream was taken.
    for (const DashPicture& picture : pictures)
        streams.video.push_back({picture.quality, picture.codec, "", 0, 0, 0,
            {"https://a/" + std::to_string(dash_answers::FileNumberOf(picture)) + ".m4s"}});
    for (const int id : sounds)
        streams.audio.push_back({id, "", 0, {"https://a/" + std::to_string(id) + ".m4s"}});
    // The names are the same whatever pictures are passed. Some therefore have no stream, and a
    // picture of quality 112 has no name, which two of the tests below make use of.
    streams.formats = {{127, "8K 超高清"}, {125, "HDR 真彩色"}, {120, "4K 超清"}, {80, "1080P 高清"},
        {64, "720P 准高清"}, {32, "480P 标清"}, {16, "360P 流畅"}};
    return streams;
}

TEST(ChooseStreams, PlaysTheBestThatTheChoiceAllows)
{
    using enum VideoCodec;
    const std::vector<DashPicture> usual
        = {{80, Avc}, {80, Hevc}, {64, Avc}, {64, Hevc}, {32, Avc}, {16, Avc}};
    // 132K stands before 192K on purpose: taking the first sound in the list would fail the
    // default case.
    const std::vector<int> sounds = {Audio132K, Audio192K, Audio64K, AudioDolby, AudioHiRes};
    struct Case {
        const char* name;
        std::vector<DashPicture> pictures;
        std::vector<int> sounds;
        // The fields are quality, codec and sound. A quality of 0 sets no limit, as in the case
        // {0, Av1}, which ends at 80, the highest there.
        StreamChoice choice;
        int quality;
        VideoCodec codec;
        std::optional<int> sound;
        const char* qualityName;
    };
    // The quality is settled first, as the highest not above the one wanted: 74 gives 64. If every
    // stream is above it, the lowest is taken, so 16 gives 32. The codec is then sought within
    // that quality, with AVC next and HEVC after it: at 125, which has HEVC alone, a wish for AV1
    // ends in HEVC. Dolby and Hi-Res are taken when named by id, or when no ordinary sound exists.
    for (const Case& c :
        std::vector<Case> {
            {"the best by default", usual, sounds, {}, 80, Avc, Audio192K, "1080P 高清"},
            {"the quality wanted", usual, sounds, {64}, 64, Avc, Audio192K, "720P 准高清"},
            {"not above the quality wanted", usual, sounds, {74}, 64, Avc, Audio192K, "720P 准高清"},
            {"the lowest when every one is above", {{80, Avc}, {64, Avc}, {32, Avc}}, sounds, {16}, 32, Avc,
                Audio192K, "480P 标清"},
            {"the codec wanted", usual, sounds, {80, Hevc}, 80, Hevc, Audio192K, "1080P 高清"},
            {"AVC when the quality lacks the codec wanted", usual, sounds, {32, Hevc}, 32, Avc, Audio192K,
                "480P 标清"},
            {"AVC in place of AV1", usual, sounds, {0, Av1}, 80, Avc, Audio192K, "1080P 高清"},
            {"8K without AVC", {{127, Hevc}, {127, Av1}, {120, Avc}}, sounds, {}, 127, Hevc, Audio192K,
                "8K 超高清"},
            {"8K in AV1 when asked for", {{127, Hevc}, {127, Av1}, {120, Avc}}, sounds, {127, Av1}, 127, Av1,
                Audio192K, "8K 超高清"},
            {"HDR only in HEVC", {{125, Hevc}, {120, Avc}, {120, Hevc}}, sounds, {125, Av1}, 125, Hevc,
                Audio192K, "HDR 真彩色"},
            {"a quality the video does not name", {{112, Avc}, {80, Avc}}, sounds, {}, 112, Avc, Audio192K,
                "112"},
            {"Dolby's sound only by its id", usual, sounds, {0, Avc, AudioDolby}, 80, Avc, AudioDolby,
                "1080P 高清"},
            {"Hi-Res only by its id", usual, sounds, {0, Avc, AudioHiRes}, 80, Avc, AudioHiRes, "1080P 高清"},
            {"the sound wanted", usual, sounds, {0, Avc, Audio64K}, 80, Avc, Audio64K, "1080P 高清"},
            {"the best sound when the one wanted is not there", usual, {Audio64K, Audio132K},
                {0, Avc, Audio192K}, 80, Avc, Audio132K, "1080P 高清"},
            {"an ordinary sound of another id before Dolby's", usual, {AudioDolby, 30255, AudioHiRes}, {}, 80,
                Avc, 30255, "1080P 高清"},
            {"Dolby's sound when the video has no other", usual, {AudioDolby}, {}, 80, Avc, AudioDolby,
                "1080P 高清"},
            {"a silent video", usual, {}, {0, Avc, Audio192K}, 80, Avc, std::nullopt, "1080P 高清"},
        }) {
        SCOPED_TRACE(c.name);
        const std::optional<ChosenStreams> chosen = ChooseStreams(Streams(c.pictures, c.sounds), c.choice);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->video.quality, c.quality);
        EXPECT_EQ(chosen->video.codec, c.codec);
        // The number in the address is worked out from the expected quality and codec, so a result
        // that joined the fields of one stream with the address of another would fail.
        EXPECT_EQ(chosen->video.addresses.front(),
            "https://a/" + std::to_string(dash_answers::FileNumberOf({c.quality, c.codec})) + ".m4s");
        // Compared as optionals, so that a silent video matches nullopt with nullopt and needs no
        // branch of its own.
        EXPECT_EQ(chosen->audio ? std::optional(chosen->audio->id) : std::nullopt, c.sound);
        EXPECT_EQ(chosen->qualityName, c.qualityName);
    }
}

TEST(ChooseStreams, ChoosesNothingWithoutAPictureStream)
{
    // A sound alone is nothing to play. Both an answer with sounds but no picture and an empty one
    // give nullopt, also when a quality was wanted.
    EXPECT_EQ(ChooseStreams(Streams({}, {Audio192K}), {}), std::nullopt);
    EXPECT_EQ(ChooseStreams(DashStreams {}, {80}), std::nullopt);
}

TEST(MenuOf, ListsEveryQualityWithWhyTheMissingOnesCannotBeHad)
{
    using enum VideoCodec;
    DashStreams streams = Streams({{112, Avc}, {80, Avc}, {80, Hevc}, {80, Av1}, {64, Avc}, {32, Avc}},
        {Audio192K, Audio132K, Audio64K, AudioDolby, AudioHiRes, 30255});
    // Replaces the names from Streams. 120 and 116 have no stream, 116 has an empty name, and 112
    // is missing here though it has a stream, so the menu has to join the two lists.
    streams.formats
        = {{120, "4K 超清"}, {116, ""}, {80, "1080P 高清"}, {64, "720P 准高清"}, {32, "480P 标清"}};
    const ChosenStreams chosen = ChooseStreams(streams, {80, Hevc, Audio132K}).value();

    const QualityMenu guest = MenuOf(streams, chosen, false);
    // The list is the union of names and streams, best first: 112 comes from the streams alone and
    // is put between 116 and 80. Where the name is empty or missing, the number itself is shown.
    EXPECT_THAT(guest.qualities,
        ElementsAre(QualityEntry {120, "4K 超清", "需要登录"}, QualityEntry {116, "116", "需要登录"},
            QualityEntry {112, "112", ""}, QualityEntry {80, "1080P 高清", ""},
            QualityEntry {64, "720P 准高清", ""}, QualityEntry {32, "480P 标清", ""}));
    // The five known ids have their own labels, and an unknown one such as 30255 is shown as its
    // number instead of being dropped.
    EXPECT_THAT(guest.audio,
        ElementsAre(AudioEntry {Audio192K, "192K"}, AudioEntry {Audio132K, "132K"},
            AudioEntry {Audio64K, "64K"}, AudioEntry {AudioDolby, "杜比全景声"},
            AudioEntry {AudioHiRes, "Hi-Res 无损"}, AudioEntry {30255, "30255"}));
    // These are the codecs of the quality now playing, 80, and not of the whole video. At 64,
    // further down, AVC alone is left.
    EXPECT_THAT(guest.codecs, ElementsAre(Avc, Hevc, Av1));
    EXPECT_EQ(guest.current, (StreamChoice {80, Hevc, Audio132K}));
    EXPECT_EQ(guest.currentName, "1080P 高清");

    // The same streams with the signed-in flag set: the entries without a stream change their
    // reason from signing in to membership, and the playable ones stay as they were.
    const QualityMenu member = MenuOf(streams, chosen, true);
    EXPECT_EQ(member.qualities[0].unavailable, "需要大会员");
    EXPECT_EQ(member.qualities[1].unavailable, "需要大会员");
    EXPECT_EQ(member.qualities[2].unavailable, "");

    const ChosenStreams low = ChooseStreams(streams, {64}).value();
    EXPECT_THAT(MenuOf(streams, low, false).codecs, ElementsAre(Avc));
    EXPECT_EQ(MenuOf(streams, low, false).currentName, "720P 准高清");
}

TEST(MenuOf, ASilentVideoOffersNoSound)
{
    const DashStreams streams = Streams({{80, VideoCodec::Avc}}, {});
    const QualityMenu menu = MenuOf(streams, ChooseStreams(streams, {}).value(), false);
    EXPECT_THAT(menu.audio, IsEmpty());
    // With no sound chosen, the sound id in the current choice is 0.
    EXPECT_EQ(menu.current, (StreamChoice {80, VideoCodec::Avc, 0}));
}

} // namespace
