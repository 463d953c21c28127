#pragma once

#include "core/Streams.h"

#include <nlohmann/json.hpp>

#include <optional>

// The streams of a play-address answer's data, read from its "dash" (each field as the service
// spells it either way; a null list reads as none) and its "support_formats"; nothing when the
// answer holds no DASH.
std::optional<DashStreams> ReadDashStreams(const nlohmann::json& data);

// The streams to play for `choice`: the best quality not above the one wanted (the lowest there
// is when every one is above), in the codec wanted where that quality has it, else in AVC, else in
// the first it has; the sound stream wanted where there is one, else the best of 192K, 132K and
// 64K, else the first there is; no sound stream for a silent video. Nothing without a picture
// stream.
std::optional<ChosenStreams> ChooseStreams(const DashStreams& streams, const StreamChoice& choice);

// The 清晰度 menu of `streams` with `chosen` playing; a quality the streams do not hold is greyed
// with "需要登录" when signed out and "需要大会员" when signed in.
QualityMenu MenuOf(const DashStreams& streams, const ChosenStreams& chosen, bool signedIn);
