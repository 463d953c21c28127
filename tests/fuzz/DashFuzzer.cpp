// Any play-address answer through the reading of its separate streams, the choice among them for
// a few choices, the 清晰度 menu and what the page shows of them.
#include "FuzzInput.h"
#include "mainsite/DashStreams.h"
#include "mainsite/MainSitePlay.h"
#include "mainsite/ServiceAnswers.h"

#include <algorithm>

namespace {

// Quality and codec together stand for a stream here, so two entries that share both count as the
// same one.
bool Holds(const DashStreams& streams, const VideoStream& chosen)
{
    return std::any_of(streams.video.begin(), streams.video.end(), [&](const VideoStream& stream) {
        return stream.quality == chosen.quality && stream.codec == chosen.codec;
    });
}

// Checks what must hold for any wish: a choice exists exactly when there is video, and it has
// sound exactly when there is sound. A wish that cannot be met therefore falls back to another
// stream instead of giving none.
void CheckChoice(const DashStreams& streams, const StreamChoice& choice)
{
    const std::optional<ChosenStreams> chosen = ChooseStreams(streams, choice);
    Require(chosen.has_value() == !streams.video.empty());
    if (!chosen)
        return;
    Require(Holds(streams, chosen->video) && !chosen->video.addresses.empty());
    Require(chosen->audio.has_value() == !streams.audio.empty());
    Require(!chosen->audio || !chosen->audio->addresses.empty());
    Require(!chosen->qualityName.empty());
    // Signing in may change the menu, but the chosen quality must be listed without a reason for
    // being unavailable in both states.
    for (const bool signedIn : {false, true}) {
        const QualityMenu menu = MenuOf(streams, *chosen, signedIn);
        Require(menu.current.quality == chosen->video.quality && menu.currentName == chosen->qualityName);
        // With > as the order, sorted means from highest to lowest; equal neighbours would pass.
        Require(std::is_sorted(menu.qualities.begin(), menu.qualities.end(),
            [](const QualityEntry& a, const QualityEntry& b) { return a.quality > b.quality; }));
        Require(std::any_of(menu.qualities.begin(), menu.qualities.end(), [&](const QualityEntry& entry) {
            return entry.quality == chosen->video.quality && entry.unavailable.empty();
        }));
        Require(std::find(menu.codecs.begin(), menu.codecs.end(), chosen->video.codec) != menu.codecs.end());
    }
}

} // namespace

// The whole input becomes the body of an answer with status 200. An input without readable streams
// ends early and is no finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebAnswer web;
    web.status = 200;
    web.body = Bytes(data, data + size);
    const ServiceAnswer answer = ReadServiceAnswer(web);
    const std::optional<DashStreams> streams = ReadDashStreams(answer.data);
    if (!streams)
        return 0;
    for (const VideoStream& stream : streams->video)
        Require(!stream.addresses.empty());
    // From no wish at all to qualities, codecs and sound that the answer may lack.
    for (const StreamChoice& choice : {StreamChoice {}, StreamChoice {16},
             StreamChoice {80, VideoCodec::Hevc}, StreamChoice {127, VideoCodec::Av1, AudioDolby},
             StreamChoice {64, VideoCodec::Avc, AudioHiRes}, StreamChoice {125, VideoCodec::Hevc, Audio64K}})
        CheckChoice(*streams, choice);

    LastPlay play;
    play.streams = streams;
    const FoundPage page = ChooseStreamsOf(play, {}, false, 0);
    // The page has a file address and qualities even when the answer lists no video; play.chosen
    // is what tells the two cases apart.
    Require(page.fileAddress.has_value() && page.qualities.has_value());
    Require(page.media == play.media);
    Require(play.chosen.has_value() == !streams->video.empty());
    return 0;
}
