// One farm as the farm list shows it: its display name and counts, read from
// its own database file through a separate connection that only reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"

namespace harvel {

struct FarmInfo {
  std::uint32_t id = 0;
  std::string name;
  std::string file;
  std::int64_t animals = 0;
  std::int64_t ewes = 0;
  bool current = false;
  bool last = false;
  nlohmann::ordered_json to_json() const;
};

// Active females with no birth date, or old enough by `adultAgeMonths` (12 when
// unset) on SQLite's date arithmetic, or that have lambed.
inline constexpr const char* kCountedEwesSql =
    "SELECT COUNT(*) AS e FROM animals WHERE status='active' AND sex='F' AND (birth_date IS NULL OR "
    "birth_date <= date('now', '-' || COALESCE((SELECT value FROM settings WHERE key='adultAgeMonths'), '12') "
    "|| ' months') OR id IN (SELECT ewe_id FROM lambings))";

// The entry's display name and counts. The file's `farmName` wins when it is not
// blank; a file that cannot be opened or counted gives the list's name and 0.
// `current` and `last` are left for the caller.
FarmInfo read_farm_info(const std::filesystem::path& data_dir, const Farm& farm);

}  // namespace harvel
