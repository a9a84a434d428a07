// The open farm's backups in the internal and the external folder, newest first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

struct BackupEntry {
  std::string name;
  std::string path;                 // as text, the value restore_backup takes back
  std::filesystem::path file;       // the file itself
  std::uint64_t size = 0;
  std::string location;             // "internal", "external", or "aside" (a farm file kept aside)
  nlohmann::ordered_json to_json() const;
};

// Entries of `prefix` in both folders, sorted by name in descending byte order,
// the internal copy of a name before its external one. A folder that cannot be
// listed is skipped.
std::vector<BackupEntry> list_backups_of(AppState& state, std::string_view prefix);

// The copies of the farm file `farm_file` that a failed restore kept aside in the data folder
// (`<file>.bad`, `<file>.bad.1`, …), location "aside", newest first; then list_backups_of its
// prefix; those without any table left out, as list_backups leaves them out.
std::vector<BackupEntry> list_farm_file_backups(AppState& state, std::string_view farm_file);

// The entries of the open farm's prefix that hold a table (a copy taken before the first
// migrations has nothing to restore); fails with "no farm open" when no farm is recorded.
Result<std::vector<BackupEntry>> list_backups(AppState& state);

// True when a backup of the farm file `farm_file` holds a farm database: the farm
// has been opened and filled before, so its file may not start again empty.
bool has_farm_backup(AppState& state, std::string_view farm_file);

}  // namespace harvel
