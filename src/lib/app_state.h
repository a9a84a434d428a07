// The host's one managed state: the data folder's paths and, each behind its
// own lock, the open farm's connection and its farm-list entry.
//
// Invariants:
//  1. The three paths are fixed once start-up has built the state; read them without a lock.
//     One program at a time owns the data folder: `data_lock` holds `harvel.lock` in it.
//  2. `db` and `current_farm` are both set while a farm is open and both empty otherwise;
//     only a failed restore leaves `current_farm` set with `db` empty.
//  3. Each lock is held for one step. The only nesting is `current_farm` taken while `db`
//     is held (restore, opening a farm, a backup reading the farm's name with its
//     connection); no code takes `db` while holding `current_farm`.
//  4. The connection is settled as each step lets it go (settle_connection): a step that
//     failed, by an exception too, leaves no statement running nor transaction open, and
//     poisons `db` only when its transaction cannot end. An exception inside
//     `current_farm` poisons it. Closing or opening a farm replaces both whole, poisoned or not.
#pragma once

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/files.h"
#include "lib/guarded.h"
#include "lib/sqlite.h"

namespace harvel {

// One farm of the farm list.
struct Farm {
  std::uint32_t id = 0;
  std::string name;
  std::string file;  // file name inside the data folder
  bool operator==(const Farm&) const = default;
};

// The lock file that makes one program the only user of a data folder.
inline constexpr const char* kDataLockFile = "harvel.lock";

struct AppState {
  std::filesystem::path data_dir;
  std::filesystem::path backup_dir;
  std::filesystem::path settings_path;
  Guarded<DbHandle> db{DbHandle{}, settle_connection};
  Guarded<std::optional<Farm>> current_farm;
  std::optional<FileLock> data_lock;  // held for the program's life once start-up claimed the folder

  explicit AppState(std::filesystem::path data)
      : data_dir(data), backup_dir(data / "backups"), settings_path(data / "backup-settings.json") {}
};

// False only when `current_farm` is readable and empty (a poisoned lock is
// reported where the value is used). For assertions of invariant 2.
inline bool farm_recorded(AppState& state) {
  auto farm = state.current_farm.lock();
  return !farm || (*farm)->has_value();
}

// The connection lock for one step, with a farm open: the lock, or "poisoned
// lock: another task failed inside", or "database not open".
inline Result<Guarded<DbHandle>::Lock> lock_open_db(AppState& state) {
  auto lock = state.db.lock();
  if (lock && !**lock) return err_text(kDatabaseNotOpen);
  // Invariant 2: an open connection has its entry (taken inside `db`, as invariant 3 allows).
  assert(!lock || farm_recorded(state));
  return lock;
}

}  // namespace harvel
