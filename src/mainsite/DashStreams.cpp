/*
 * Turns the JSON of a play-address answer into lists of picture and sound streams, picks the ones
 * to play and builds the menu of alternatives. ReadDashStreams drops entries without an id or an
 * address, and pictures of an unknown codec, so the choosing code can rely on those values.
 * ChooseStreams settles the quality first, then the codec within that quality, and the sound
 * independently of both. MenuOf takes that choice together with the same DashStreams it was made
 * from.
 */
#include "mainsite/DashStreams.h"

#include "mainsite/Addresses.h"
#include "mainsite/AnswerFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

using nlohmann::json;
using namespace answer_fields;

namespace {

// The member as the service spells it one way or the other: the first of the two that is there
// and not null.
const json* EitherMember(const json& object, const char* camelCase, const char* snakeCase)
{
    // A null under the first name counts as missing, so a null baseUrl beside a base_url of "x"
    // gives "x". Any other value, even an empty text, hides the second name.
    const json* member = Member(object, camelCase);
    return member && !member->is_null() ? member : Member(object, snakeCase);
}

std::optional<int> NumberAt(const json& object, const char* name)
{
    const json* member = Member(object, name);
    if (!member || !member->is_number_integer())
        return std::nullopt;
    // Read in 64 bits first so that a number too big for int is turned away instead of cut:
    // 4294967297 would otherwise become 1. An unsigned number beyond the signed 64-bit range turns
    // negative here and fails the same test.
    const std::int64_t number = member->get<std::int64_t>();
    if (number < 0 || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

// The stream's base address, then its backups, with the peer nodes last.
std::vector<std::string> AddressesOf(const json& stream)
{
    std::vector<std::string> addresses;
    const auto take = [&addresses](const json* address) {
        // The order of the tests matters: get_ref throws on a value that is not text, so is_string
        // has to come first.
        if (address && address->is_string() && !address->get_ref<const std::string&>().empty())
            addresses.push_back(address->get<std::string>());
    };
    take(EitherMember(stream, "baseUrl", "base_url"));
    if (const json* backups = EitherMember(stream, "backupUrl", "backup_url"); backups && backups->is_array())
        for (const json& backup : *backups)
            take(&backup);
    // A base address on a peer node ends up behind the ordinary backups, so the first address is
    // not necessarily the base one.
    return PeerNodesLast(std::move(addresses));
}

std::optional<VideoCodec> CodecOf(const json& stream)
{
    // The enum's values are compared directly with the service's codecid, so renumbering
    // VideoCodec would change which streams are recognised.
    switch (NumberAt(stream, "codecid").value_or(0)) {
    case static_cast<int>(VideoCodec::Avc): return VideoCodec::Avc;
    case static_cast<int>(VideoCodec::Hevc): return VideoCodec::Hevc;
    case static_cast<int>(VideoCodec::Av1): return VideoCodec::Av1;
    default: return std::nullopt;
    }
}

// A picture stream of a known codec that can be fetched, else nothing.
std::optional<VideoStream> VideoStreamOf(const json& stream)
{
    const std::optional<int> quality = NumberAt(stream, "id");
    const std::optional<VideoCodec> codec = CodecOf(stream);
    std::vector<std::string> addresses = AddressesOf(stream);
    // These three are required. The remaining fields are optional: a missing bandwidth, width or
    // height becomes 0 and a missing codec text becomes empty, so 0 has to be read as unknown.
    if (!quality || !codec || addresses.empty())
        return std::nullopt;
    return VideoStream {*quality, *codec, TextAt(stream, "codecs"), CountAt(stream, "bandwidth").value_or(0),
        NumberAt(stream, "width").value_or(0), NumberAt(stream, "height").value_or(0), std::move(addresses)};
}

// A sound stream that can be fetched, else nothing.
std::optional<AudioStream> AudioStreamOf(const json& stream)
{
    const std::optional<int> id = NumberAt(stream, "id");
    std::vector<std::string> addresses = AddressesOf(stream);
    // Unlike for pictures, the codec is not checked, so a sound stream of any codec passes.
    if (!id || addresses.empty())
        return std::nullopt;
    return AudioStream {
        *id, TextAt(stream, "codecs"), CountAt(stream, "bandwidth").value_or(0), std::move(addresses)};
}

// The entries of a list; none for anything else, such as a null.
std::vector<const json*> EntriesOf(const json* list)
{
    // The pointers lead into the list itself, so they hold only while that JSON lives and is not
    // changed.
    std::vector<const json*> entries;
    if (list && list->is_array())
        for (const json& entry : *list)
            entries.push_back(&entry);
    return entries;
}

// The ordinary sound streams, then Dolby's list of them and the one Hi-Res stream.
std::vector<AudioStream> AudioStreamsOf(const json& dash)
{
    // The order built here lasts: SoundToPlay falls back on the first entry of the list, and the
    // menu shows the sounds in this order.
    std::vector<const json*> entries = EntriesOf(Member(dash, "audio"));
    // A missing or null "dolby" reads as an empty object without "audio", which gives no entries.
    for (const json* dolby : EntriesOf(Member(ObjectAt(dash, "dolby"), "audio")))
        entries.push_back(dolby);
    // Here "audio" is a single object and not a list, so EntriesOf would pass it over.
    if (const json* hiRes = Member(ObjectAt(dash, "flac"), "audio"); hiRes && hiRes->is_object())
        entries.push_back(hiRes);
    std::vector<AudioStream> streams;
    for (const json* entry : entries)
        if (std::optional<AudioStream> stream = AudioStreamOf(*entry))
            streams.push_back(std::move(*stream));
    return streams;
}

std::vector<QualityFormat> FormatsOf(const json& data)
{
    std::vector<QualityFormat> formats;
    for (const json* entry : EntriesOf(Member(data, "support_formats"))) {
        const std::optional<int> quality = NumberAt(*entry, "quality");
        // The first entry of a quality wins; a later one with the same number is dropped even if
        // only it has a description.
        const bool known = quality
            && std::any_of(formats.begin(), formats.end(),
                [&](const QualityFormat& f) { return f.quality == *quality; });
        if (quality && !known)
            formats.push_back({*quality, TextAt(*entry, "new_description")});
    }
    std::stable_sort(formats.begin(), formats.end(),
        [](const QualityFormat& a, const QualityFormat& b) { return a.quality > b.quality; });
    return formats;
}

// The length in seconds, with 0 for unknown: a missing, non-numeric, infinite, zero or negative
// value all come to that.
double DurationOf(const json& dash)
{
    const json* duration = Member(dash, "duration");
    if (!duration || !duration->is_number())
        return 0;
    const double seconds = duration->get<double>();
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

// The quality to play: the best not above `wanted` (0: any), else the lowest there is.
int QualityToPlay(const std::vector<VideoStream>& video, int wanted)
{
    // Here 0 means that nothing fitted yet. With streams of 80, 64 and 32, wanting 70 gives 64,
    // wanting 0 gives 80, and wanting 16 leaves `best` at 0 and so gives the lowest, 32. An empty
    // list would give the largest int, so callers rule it out first.
    int best = 0;
    int lowest = std::numeric_limits<int>::max();
    for (const VideoStream& stream : video) {
        lowest = std::min(lowest, stream.quality);
        if ((wanted == 0 || stream.quality <= wanted) && stream.quality > best)
            best = stream.quality;
    }
    return best != 0 ? best : lowest;
}

const VideoStream* StreamIn(const std::vector<VideoStream>& video, int quality, VideoCodec codec)
{
    // Of several streams with the same quality and codec the first in the list is taken; bandwidth
    // plays no part.
    const auto found = std::find_if(video.begin(), video.end(),
        [&](const VideoStream& stream) { return stream.quality == quality && stream.codec == codec; });
    return found == video.end() ? nullptr : &*found;
}

// The codec gives way before the quality does: if the chosen quality exists only in HEVC, it plays
// in HEVC even when AVC was wanted and a lower quality has it. The reference leads into `video`
// and lasts no longer than that list.
const VideoStream& PictureToPlay(const std::vector<VideoStream>& video, int quality, VideoCodec codec)
{
    if (const VideoStream* wanted = StreamIn(video, quality, codec))
        return *wanted;
    if (const VideoStream* avc = StreamIn(video, quality, VideoCodec::Avc))
        return *avc;
    // Dereferenced without a test because `quality` has to be one that the list holds, which
    // QualityToPlay ensures for a list that is not empty.
    return *std::find_if(
        video.begin(), video.end(), [&](const VideoStream& stream) { return stream.quality == quality; });
}

const AudioStream* SoundIn(const std::vector<AudioStream>& audio, int id)
{
    const auto found = std::find_if(
        audio.begin(), audio.end(), [id](const AudioStream& stream) { return stream.id == id; });
    return found == audio.end() ? nullptr : &*found;
}

bool IsOrdinarySound(const AudioStream& stream)
{
    return stream.id != AudioDolby && stream.id != AudioHiRes;
}

// The sound wanted, else the best ordinary one, else the first there is: Dolby's and Hi-Res
// only when asked for, or when the video has no other sound.
std::optional<AudioStream> SoundToPlay(const std::vector<AudioStream>& audio, int wanted)
{
    // A wanted id of 0 means no preference and skips the search. A wanted id that the video lacks
    // falls through to the same defaults.
    if (const AudioStream* stream = wanted != 0 ? SoundIn(audio, wanted) : nullptr)
        return *stream;
    // The order is the one written here, not that of the list. These lookups match exact ids, so
    // an ordinary stream with another id is left to the next step, which still prefers it to
    // Dolby's or Hi-Res.
    for (const int id : {Audio192K, Audio132K, Audio64K})
        if (const AudioStream* stream = SoundIn(audio, id))
            return *stream;
    if (const auto ordinary = std::find_if(audio.begin(), audio.end(), IsOrdinarySound);
        ordinary != audio.end())
        return *ordinary;
    // Only Dolby's and Hi-Res streams can be left here. AudioStreamsOf adds Dolby's first, so with
    // one of each from those lists Dolby's is played.
    if (!audio.empty())
        return audio.front();
    return std::nullopt;
}

// A quality without a format, or whose description is empty, is named by its number, such as "80".
std::string QualityName(const DashStreams& streams, int quality)
{
    for (const QualityFormat& format : streams.formats)
        if (format.quality == quality && !format.description.empty())
            return format.description;
    return std::to_string(quality);
}

std::string SoundName(int id)
{
    switch (id) {
    case Audio64K: return "64K";
    case Audio132K: return "132K";
    case Audio192K: return "192K";
    case AudioDolby: return "杜比全景声";
    case AudioHiRes: return "Hi-Res 无损";
    default: return std::to_string(id);
    }
}

bool HoldsQuality(const DashStreams& streams, int quality)
{
    return std::any_of(streams.video.begin(), streams.video.end(),
        [quality](const VideoStream& stream) { return stream.quality == quality; });
}

// The qualities of the video and those of its streams, best first, each once.
std::vector<int> QualitiesOf(const DashStreams& streams)
{
    std::vector<int> qualities;
    for (const QualityFormat& format : streams.formats)
        qualities.push_back(format.quality);
    for (const VideoStream& stream : streams.video)
        qualities.push_back(stream.quality);
    // Sorting through reverse iterators leaves the best first, and it puts equal numbers side by
    // side, as std::unique needs. Formats 80 and 64 with streams 64, 64 and 32 come to 80, 64, 32.
    std::sort(qualities.rbegin(), qualities.rend());
    qualities.erase(std::unique(qualities.begin(), qualities.end()), qualities.end());
    return qualities;
}

} // namespace

std::optional<DashStreams> ReadDashStreams(const json& data)
{
    const json* dash = Member(data, "dash");
    // Only a missing "dash" object gives nothing. One with empty lists still gives a DashStreams,
    // and ChooseStreams then finds no picture in it.
    if (!dash || !dash->is_object())
        return std::nullopt;
    DashStreams streams;
    streams.durationSeconds = DurationOf(*dash);
    for (const json* entry : EntriesOf(Member(*dash, "video")))
        if (std::optional<VideoStream> stream = VideoStreamOf(*entry))
            streams.video.push_back(std::move(*stream));
    streams.audio = AudioStreamsOf(*dash);
    // The formats stand beside "dash" in the answer, not inside it, so this reads from `data`.
    streams.formats = FormatsOf(data);
    return streams;
}

std::optional<ChosenStreams> ChooseStreams(const DashStreams& streams, const StreamChoice& choice)
{
    // QualityToPlay and PictureToPlay both need at least one stream, so this test has to stay
    // ahead of them.
    if (streams.video.empty())
        return std::nullopt;
    const int quality = QualityToPlay(streams.video, choice.quality);
    return ChosenStreams {PictureToPlay(streams.video, quality, choice.codec),
        SoundToPlay(streams.audio, choice.audio), QualityName(streams, quality)};
}

QualityMenu MenuOf(const DashStreams& streams, const ChosenStreams& chosen, bool signedIn)
{
    QualityMenu menu;
    // A quality known only from the formats has no stream to play, so its entry carries the
    // reason; an empty text marks one that can be played.
    for (const int quality : QualitiesOf(streams))
        menu.qualities.push_back({quality, QualityName(streams, quality),
            HoldsQuality(streams, quality) ? std::string()
                : signedIn                 ? "需要大会员"
                                           : "需要登录"});
    // Several streams can share a sound id, and the menu lists that id once, at the place of its
    // first stream.
    for (const AudioStream& stream : streams.audio)
        if (std::none_of(
                menu.audio.begin(), menu.audio.end(), [&](const AudioEntry& e) { return e.id == stream.id; }))
            menu.audio.push_back({stream.id, SoundName(stream.id)});
    // Codecs are gathered for the playing quality alone, so a change of quality calls for a new
    // menu.
    for (const VideoStream& stream : streams.video)
        if (stream.quality == chosen.video.quality
            && std::find(menu.codecs.begin(), menu.codecs.end(), stream.codec) == menu.codecs.end())
            menu.codecs.push_back(stream.codec);
    // This is what really plays, which may differ from what was asked for. A silent video gets the
    // sound id 0, which SoundToPlay reads as no preference.
    menu.current = {chosen.video.quality, chosen.video.codec, chosen.audio ? chosen.audio->id : 0};
    menu.currentName = chosen.qualityName;
    return menu;
}
