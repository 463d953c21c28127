#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The signature that some of the main site's APIs ask of a query: an MD5 over the sorted query
// and a key mixed from two keys that the service hands out and changes from day to day.

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// The 32-character signing key mixed from the two handed-out keys.
std::string MixinKey(const std::string& imageKey, const std::string& subKey);

// The query of `parameters` with the time `wts` (Unix seconds) and the signature `w_rid` added,
// sorted by name and percent-encoded, ready to follow the '?'.
std::string SignedQuery(QueryParameters parameters, const std::string& mixinKey, std::int64_t wts);

// `text` percent-encoded as a part of a query: all but ASCII letters, digits and "-_.~" (and,
// since the signature drops them anyway, "!'()*") become %XX with uppercase digits.
std::string QueryEncoded(const std::string& text);
