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
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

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

// Holds `file` (a restore's source) out of every retention, on any thread, while it
// lives: the backups taken before a restore (the farm's "close" one too) and the
// hourly one never remove the backup being restored.
class SparedFromRetention {
 public:
  explicit SparedFromRetention(std::filesystem::path file);
  ~SparedFromRetention();
  SparedFromRetention(SparedFromRetention&& other) noexcept : file_(std::move(other.file_)) { other.file_.clear(); }
  SparedFromRetention(const SparedFromRetention&) = delete;
  SparedFromRetention& operator=(const SparedFromRetention&) = delete;
  SparedFromRetention& operator=(SparedFromRetention&&) = delete;

 private:
  std::filesystem::path file_;
};

// The backup files held for a caller that backs up a connection it locks
// itself: taken before its `db` lock (invariant 4), so that the hourly backup,
// which takes both in that order, never waits on the one it holds.
class BackupFilesLock {
 public:
  BackupFilesLock();

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

// A backup checked and named in the internal folder, its external copy still to make.
struct InternalBackup {
  std::string prefix;
  std::filesystem::path path;
  bool holds_farm = false;
  std::vector<std::filesystem::path> protect;
};

// The open farm's backup of `kind` copied through `db`, its connection, which
// the caller holds under the `db` lock it took after `files`. `db` may be inside
// a transaction that has only read: the copy is the farm as that transaction
// sees it. One that has written is refused, so no backup holds a change that is
// not committed. Checked, named and pruned as create_backup does; the
// external copy follows with `copy_backup_to_external` once `db` is let go.
Result<InternalBackup> backup_locked_farm(AppState& state, const BackupFilesLock& files, sqlite3* db,
                                          std::string_view kind, const BackupOptions& options = {});

// The external copy of `made` and its retention; gives create_backup's message.
std::string copy_backup_to_external(AppState& state, InternalBackup made);

// Copies a backup that was just checked into `folder` (created with its parents)
// under the same name, synced before it takes the name. Gives the new path, or the
// error (the system's own text when a write fails, a full drive included).
Result<std::filesystem::path> copy_to_external(const std::filesystem::path& backup,
                                               const std::filesystem::path& folder);

// Makes a "daily" backup unless the internal folder holds a backup of the open
// farm named with today's local date. Succeeds doing nothing when no farm is open.
Result<void> daily_backup_if_due(AppState& state, std::optional<std::time_t> when = std::nullopt);

}  // namespace harvel
