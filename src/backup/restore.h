// Restoring a listed backup into the open farm, then reopening the farm file.
//
// Invariants:
//  1. Only a path that list_backups gives for the open farm is restored.
//  2. Nothing changes until the chosen file has passed the integrity check and a
//     "before-restore" backup of the farm exists; no retention removes the chosen file while
//     the restore runs (the farm's "close" backup and the hourly one included).
//  3. The chosen file is opened before that backup runs, so the copy reads it even if it is
//     renamed over or deleted meanwhile.
//  4. The farm takes the backup from a checked temporary copy of our own, never from the
//     chosen file itself, which another program may rewrite while it is read: the farm ends
//     as it was (the restore fails) or as the backup, whole. The copy into the open connection
//     is one write transaction: a crash leaves the old or the new content.
//  5. `db` is held from the copy to the reopening, `current_farm` taken inside it: the only
//     nesting in that order, shared with opening a farm and taking a backup.
//  6. A farm file is never deleted nor hidden while it reads whole: when its "before-restore"
//     backup cannot be made, a file that passes the integrity check stays in place (open, when
//     it was) and the restore is refused; only a damaged file is kept aside as `<file>.bad`
//     (or `.bad.1`, …) with its -wal, and put back when the backup cannot be installed.
//     The chosen backup goes in through a checked temporary copy and a rename.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_list.h"
#include "backup/create_backup.h"
#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

inline constexpr const char* kNotListedBackup = "not a backup of the open farm";
inline constexpr const char* kNotFarmBackup = "not a backup of this farm";
// A listed backup that is gone since it was listed (retention, another program).
inline constexpr const char* kBackupGone = "this backup no longer exists";
// Followed by the backups folder and, in brackets, why the copy failed.
inline constexpr const char* kRestoreNoSafetyCopy =
    "restore refused, the farm is unchanged: no safety copy of it could be made; free some space or allow writing in ";

// A listed backup, opened read-only and checked whole, spared by every retention while held.
struct CheckedBackup {
  SparedFromRetention spared;
  DbHandle db;
  std::filesystem::path file;
};

// The entry of `listed` whose path is `path`, opened and passed by the integrity check;
// kBackupGone when `path` names a backup of `prefix` in either backups folder that is no
// longer there, else `not_listed` when no entry has that path. Spared from retention
// before it is opened, so no backup taken meanwhile takes the file away from the restore.
Result<CheckedBackup> open_listed_backup(AppState& state, std::string_view prefix,
                                         const std::vector<BackupEntry>& listed, std::string_view path,
                                         const char* not_listed);

// Gives "ok". On a failure before the copy the farm is unchanged; when only the
// reopening fails the farm stays recorded without a connection. When the open farm
// cannot be backed up first (it is corrupt), it is closed and restored as a closed farm is.
Result<std::string> restore_backup(AppState& state, std::string_view path);

// Puts the content of `source` (a checked backup, opened from `chosen`) in place of the
// farm file `farm_file`, which no connection of the program may hold. An existing file is
// first backed up ("before-restore", retention sparing `chosen`) or, failing that, kept aside.
// On failure the farm file is the old one, or missing when it was kept aside.
Result<void> restore_into_closed_farm(AppState& state, const std::string& farm_file, sqlite3* source,
                                      const std::filesystem::path& chosen);

// Restores into the farm whose file is `farm_file` (a bare name in the data folder) the
// backup at `path`, which must be one list_backups_of gives for that file, checked before
// anything changes. Closes the open farm first (with its "close" backup), then installs the
// backup as restore_into_closed_farm does. Gives "ok"; the farm is left closed.
Result<std::string> restore_farm_file_backup(AppState& state, const std::string& farm_file, std::string_view path);

}  // namespace harvel
