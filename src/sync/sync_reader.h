// Reading sync file bytes back into a document, refusing anything that is not
// one: the checks run on untrusted input and never touch a farm.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/errors.h"

namespace harvel {

inline constexpr const char* kNotSyncFile = "NOT_SYNC_FILE";
inline constexpr const char* kUpdateApp = "UPDATE_APP";
inline constexpr const char* kUpdateOther = "UPDATE_OTHER";
inline constexpr const char* kOtherFarm = "OTHER_FARM";

// Bounds on what a file may unpack to; a document needs a depth of 5.
struct SyncReadLimits {
  std::size_t max_inflated = std::size_t{1} << 30;
  std::size_t max_depth = 32;
};

// The document of a sync file, or "NOT_SYNC_FILE" (not exactly one gzip
// member, damaged, too large, not UTF-8, not JSON, nested too deep, wrong
// marker) or "UPDATE_APP" (a newer `formatVersion`).
Result<nlohmann::json> parse_sync_bytes(std::string_view bytes, const SyncReadLimits& limits = {});

// The deepest nesting of arrays and objects in JSON text, counted outside strings.
std::size_t json_nesting_depth(std::string_view text);

}  // namespace harvel
