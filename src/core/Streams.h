#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The separate picture and sound streams (DASH) in which the main site serves a video, each
// quality in one or more codecs, and the user's choice among them. Texts are in UTF-8.

// The picture's codec, by the service's codec ids.
enum class VideoCodec {
    Avc = 7, // plays everywhere
    Hevc = 12,
    Av1 = 13,
};

struct VideoStream {
    int quality = 0; // the service's qn, such as 80 for 1080P
    VideoCodec codec = VideoCodec::Avc;
    std::string codecs; // as the answer names them, such as "avc1.640032"
    std::uint64_t bandwidth = 0; // bits a second
    int width = 0;
    int height = 0;
    std::vector<std::string> addresses; // to try in order: the peer nodes last
};

// The service's ids of its sound streams.
inline constexpr int Audio64K = 30216;
inline constexpr int Audio132K = 30232;
inline constexpr int Audio192K = 30280;
inline constexpr int AudioDolby = 30250;
inline constexpr int AudioHiRes = 30251;

struct AudioStream {
    int id = 0; // one of the ids above, or another the service adds
    std::string codecs; // "mp4a.40.2", "ec-3", "fLaC"
    std::uint64_t bandwidth = 0; // bits a second
    std::vector<std::string> addresses; // to try in order: the peer nodes last
};

// A quality that the video has, whether or not the answer holds a stream of it.
struct QualityFormat {
    int quality = 0;
    std::string description; // such as "1080P 高清"
};

// The streams of one play-address answer.
struct DashStreams {
    double durationSeconds = 0;
    std::vector<VideoStream> video;
    std::vector<AudioStream> audio; // the ordinary ones, then Dolby's and Hi-Res; none: a silent video
    std::vector<QualityFormat> formats; // every quality that the video has, best first
};

// What the user asked for; the best that the streams hold within it is played.
struct StreamChoice {
    int quality = 0; // the highest quality wanted; 0: the best there is
    VideoCodec codec = VideoCodec::Avc; // taken where the quality has it, else AVC
    int audio = 0; // the sound stream's id; 0: the best of the ordinary ones
    bool operator==(const StreamChoice&) const = default;
};

// The streams chosen to play and save.
struct ChosenStreams {
    VideoStream video;
    std::optional<AudioStream> audio; // none: a silent video
    std::string qualityName; // as the video's qualities name it, such as "1080P 高清"
};

// The 清晰度 menu: each quality of the video, those without a stream greyed with the reason;
// the sound streams there are; the codecs of the quality played. No qualities: no menu (a video of one file).
struct QualityEntry {
    int quality = 0;
    std::string name; // "1080P 高清"
    std::string unavailable; // empty when the answer holds it; else why not: "需要登录" or "需要大会员"
    bool operator==(const QualityEntry&) const = default;
};
struct AudioEntry {
    int id = 0;
    std::string name; // such as "192K", "杜比全景声", "Hi-Res 无损"
    bool operator==(const AudioEntry&) const = default;
};
struct QualityMenu {
    std::vector<QualityEntry> qualities;
    std::vector<AudioEntry> audio;
    std::vector<VideoCodec> codecs; // those of the quality played
    StreamChoice current; // what plays: its quality, codec and sound stream
    std::string currentName; // shown on the player's bar, such as "1080P 高清"
    bool operator==(const QualityMenu&) const = default;
};
