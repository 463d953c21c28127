#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The main site's two names for one video: the av number and the BV id ("BV1" and nine
// characters of a base-58 alphabet), which is the av number mixed and written in that alphabet.

// Av numbers run from 1 to below 2^51.
inline constexpr std::uint64_t AvNumberLimit = std::uint64_t {1} << 51;

bool IsBvId(std::string_view text);
// The BV id of an av number from 1 to below AvNumberLimit.
std::string BvIdOf(std::uint64_t avNumber);
// The av number of a BV id, or nothing when `bvId` is not one.
std::optional<std::uint64_t> AvNumberOf(std::string_view bvId);
