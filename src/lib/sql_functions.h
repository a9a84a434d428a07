// The engine's limits on a farm connection, and its functions whose one call could
// cost the product of its arguments' lengths, replaced by forms whose cost is bounded.
// The time bound is looked at between engine steps: one call is one step, so without
// these a single LIKE or instr() over a large value would outlast any bound.
//
// | function             | SQLite's own call costs | here                                          |
// |----------------------|-------------------------|-----------------------------------------------|
// | like, glob           | pattern × text          | SQLite's matcher, refused past kMatchBudget   |
// | instr, replace       | needle × haystack       | a linear search, the same answers             |
// | trim, ltrim, rtrim   | text × characters given | SQLite's steps, stopped by the time bound     |
#pragma once

#include <cstdint>

#include <sqlite3.h>

#include "lib/errors.h"

namespace harvel {

// The longest value or row a farm connection makes or reads: a row of a farm (a
// photo and its texts, each within its cap) with room to spare.
inline constexpr int kValueMaxBytes = 16 << 20;

// The longest LIKE or GLOB pattern: far above any search typed in the program.
inline constexpr int kLikePatternMaxBytes = 2000;

// The most pattern bytes × text bytes one LIKE or GLOB call may compare: about a
// second or two of the engine's matcher. A search of the program's values is far below.
inline constexpr std::int64_t kMatchBudget = 250'000'000;

// SQLite's words for a pattern past what it may cost.
inline constexpr const char* kPatternTooComplex = "LIKE or GLOB pattern too complex";

// Sets the limits above on `db` and installs the bounded functions.
Result<void> bound_function_costs(sqlite3* db);

}  // namespace harvel
