// A change started on one farm carries that farm's id, so that it cannot land
// in another farm opened meanwhile (the user switched farm while a site sync,
// an import or a restore ran). The id comes as the `expectFarm` argument, or as
// the header `x-expect-farm` when the payload is raw bytes; without one nothing
// is checked.
#pragma once

#include <cstdint>
#include <optional>

#include "lib/app_state.h"
#include "lib/command.h"

namespace harvel {

inline constexpr const char* kFarmChanged = "FARM_CHANGED";
inline constexpr std::string_view kExpectFarmHeader = "x-expect-farm";

// The farm the request was started for: none when it names none, an argument
// error when the id is not a whole number from 0 to 2^32-1.
Result<std::optional<std::uint32_t>> expected_farm(const Request& request);

// FARM_CHANGED when a farm is expected and another one (or none) is open. May
// be called while holding `db` (it takes `current_farm` for one look).
Result<void> check_expected_farm(AppState& state, std::optional<std::uint32_t> expected);

// The open farm's connection lock, once the expected farm is seen to be the open one.
Result<Guarded<DbHandle>::Lock> lock_expected_db(AppState& state, std::optional<std::uint32_t> expected);

}  // namespace harvel
