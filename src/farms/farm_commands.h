// The farm commands: list_farms, add_farm, rename_farm, open_farm, close_farm,
// list_farm_backups and restore_farm_backup. Only open_farm makes a farm the open
// one; the farm list is loaded afresh by each of them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "backup/backup_list.h"
#include "farms/farm_info.h"
#include "lib/app_state.h"
#include "lib/command.h"
#include "lib/errors.h"

namespace harvel {

inline constexpr const char* kNoFreeFarmId = "no free farm id";
// Followed by the farm's file name.
inline constexpr const char* kFarmFileMissing = "farm file missing: ";
inline constexpr const char* kFarmFileEmpty = "farm file empty: ";
inline constexpr const char* kNotFarmDatabase = "not a farm database: ";

Result<std::vector<FarmInfo>> list_farms(AppState& state);

// Appends a farm with the trimmed name and the next id; gives the id.
Result<std::uint32_t> add_farm(AppState& state, std::string_view name);

Result<void> rename_farm(AppState& state, std::uint32_t id, std::string_view name);

// Closes the open farm (with its "close" backup) unless it is this one, opens
// this one, records it as last and makes the day's backup if due. A file that is
// missing or empty is created or opened as a new farm only while no backup of the
// farm holds data; a database that is not a farm, or a file that cannot be read
// as a database, is refused. On a refusal no farm is open and the file is untouched.
Result<void> open_farm(AppState& state, std::uint32_t id);

// The backups of farm `id` in both folders, as list_backups gives them for the open farm;
// the farm need not be open, nor its file readable.
Result<std::vector<BackupEntry>> list_farm_backups(AppState& state, std::uint32_t id);

// Restores into farm `id` the backup at `path`, which must be one list_farm_backups gives
// for it, checked before anything changes. Closes the open farm first (with its "close"
// backup), then puts the backup in place of the farm's file, whose old content is kept as
// a "before-restore" backup or, when it cannot be read whole, aside under a new name.
// Gives "ok"; the farm is left closed for open_farm to open.
Result<std::string> restore_farm_backup(AppState& state, std::uint32_t id, std::string_view path);

std::span<const Command> farm_commands();

}  // namespace harvel
