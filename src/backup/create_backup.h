// Making a backup of the open farm: online copy, check, retention and the
// external copy; and the day's backup when none exists yet.
//
// Invariants:
//  1. A file bears a backup name only once it is complete and has passed the
//     integrity check: copies are written under "<name>.tmp", checked, synced, renamed.
//  2. A backup file is in rollback-journal mode: no -wal or -shm beside it, readable from read-only media.
//  3. The farm file name and the connection are read in one step (`db` held,
//     `current_farm` taken inside it), so a backup never bears another farm's name.
//  4. Lock order: the backup-files mutex, then `db`, then `current_farm`; the
//     `db` lock is held for the copy only, not for the check, retention or external copy.
//     The mutex is held to copy, name, publish and prune, never across the external copy
//     and its check: those run under a temporary name of their own that retention spares.
//  5. Retention never deletes the file just written nor a path the caller protects.
//  6. A copy that holds no farm (a new farm's file before its migrations) prunes nothing,
//     so it never pushes a backup with data out of either folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

struct BackupOptions {
  std::optional<std::time_t> when;                // the name's local time; now when unset
  std::vector<std::filesystem::path> protect;     // never deleted by this backup's retention
};

// Makes a backup of `kind` ("manual", "daily", "close", "before-restore",
// "before-sync"). Gives the internal path as text, followed by " + external" or
// " (external failed: <error>)". Fails with "no farm open", "database not open",
// SQLite's message or the check's error; nothing with a backup name is then left behind.
Result<std::string> create_backup(AppState& state, std::string_view kind, const BackupOptions& options = {});

// The same backup of a farm that is not open, read from its file `farm_file` in the
// data folder (never created). Fails with SQLite's message or the check's error when
// the file cannot be copied whole; nothing with a backup name is then left behind.
Result<std::string> create_file_backup(AppState& state, const std::string& farm_file, std::string_view kind,
                                       const BackupOptions& options = {});

// Copies a backup that was just checked into `folder` (created with its parents)
// under the same name, synced before it takes the name. Gives the new path, or the
// error (the system's own text when a write fails, a full drive included).
Result<std::filesystem::path> copy_to_external(const std::filesystem::path& backup,
                                               const std::filesystem::path& folder);

// Makes a "daily" backup unless the internal folder holds a backup of the open
// farm named with today's local date. Succeeds doing nothing when no farm is open.
Result<void> daily_backup_if_due(AppState& state, std::optional<std::time_t> when = std::nullopt);

}  // namespace harvel
