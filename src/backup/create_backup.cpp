#include "backup/create_backup.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <set>
#include <vector>

#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "backup/db_copy.h"
#include "backup/retention.h"
#include "lib/farm_file.h"
#include "lib/files.h"
#include "lib/sqlite.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

// Serialises the file work of backups (temporary names, retention) between the
// main thread and the hourly thread. Taken before any `AppState` lock. Never
// destroyed: the process ends without waiting for the hourly thread, which may hold it.
std::recursive_mutex& backup_files_mutex() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

fs::path temp_for(const fs::path& p) {
  fs::path t = p;
  t += ".tmp";
  return t;
}

// The temporary copy and its companions: a copy cut short leaves "-journal"; one cut
// during the switch out of WAL mode leaves "-wal" and "-shm".
void remove_temp(const fs::path& temp) {
  std::error_code ec;
  fs::remove(temp, ec);
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    fs::path file = temp;
    file += companion;
    fs::remove(file, ec);
  }
}

// Gives the checked and synced temporary copy its final name, durably.
Result<void> publish(const fs::path& temp, const fs::path& path) {
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) return err_text(os_error_text(ec));
  (void)sync_path(path.parent_path());  // the rename is done; a folder that refuses fsync loses nothing
  return {};
}

// `source` copied into the temporary name of `path`, held open in `dest`; on failure nothing is left.
Result<void> copy_to_temp(sqlite3* source, const fs::path& path, DbHandle& dest) {
  fs::path temp = temp_for(path);
  remove_temp(temp);
  auto opened = open_db(temp.string(),
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!opened) {
    remove_temp(temp);
    return std::unexpected(opened.error());
  }
  dest = std::move(*opened);
  // The copy is synced once, after its check and before it takes its name: per-step syncs buy nothing.
  (void)exec_script(dest.get(), "PRAGMA synchronous=OFF");
  if (auto copied = copy_database(source, dest.get()); !copied) {
    dest.reset();
    remove_temp(temp);
    return std::unexpected(copied.error());
  }
  return {};
}

// The folders a backup's name is taken in: the internal one and the external one, when chosen.
std::vector<fs::path> backup_folders(const AppState& state) {
  std::vector<fs::path> out{state.backup_dir};
  if (auto external = load_backup_settings(state.settings_path)) out.emplace_back(*external);
  return out;
}

// The farm's prefix, read under the caller's `db` lock (invariant 3).
Result<std::string> open_farm_prefix(AppState& state) {
  auto farm = state.current_farm.lock();
  if (!farm) return std::unexpected(farm.error());
  if (!**farm) return err_text(kNoFarmOpen);
  return prefix_for_file((**farm)->file);
}

// The open farm copied through `db`, its connection under the caller's `db`
// lock, into the temporary name of its backup `path`; gives the farm's prefix.
Result<std::string> copy_farm_through(AppState& state, sqlite3* db, std::time_t when, std::string_view kind,
                                      fs::path& path, DbHandle& dest) {
  auto prefix = open_farm_prefix(state);
  if (!prefix) return prefix;
  // A folder that cannot be written (removed since start-up too) is named, not left to SQLite's words.
  if (auto ready = folder_writable(state.backup_dir, false); !ready) return std::unexpected(ready.error());
  path = state.backup_dir / free_backup_name(backup_folders(state), *prefix, when, kind);
  if (auto copied = copy_to_temp(db, path, dest); !copied) return std::unexpected(copied.error());
  return prefix;
}

// The open farm copied into `temp` under the `db` lock; gives the farm's prefix.
Result<std::string> copy_open_farm(AppState& state, std::time_t when, std::string_view kind, fs::path& path,
                                   DbHandle& dest) {
  auto db = state.db.lock();
  if (!db) return std::unexpected(db.error());
  if (!**db) {
    auto prefix = open_farm_prefix(state);  // no farm open says so before the database does
    return prefix ? err_text(kDatabaseNotOpen) : prefix;
  }
  return copy_farm_through(state, (*db)->get(), when, kind, path, dest);
}

// External copies being written outside the mutex; retention spares them. Under the mutex.
std::set<fs::path>& in_flight() {
  static auto* paths = new std::set<fs::path>;
  return *paths;
}

// The sources of restores under way; retention spares them. Under the mutex.
std::multiset<fs::path>& restoring() {
  static auto* paths = new std::multiset<fs::path>;
  return *paths;
}

std::vector<fs::path> spared(std::vector<fs::path> protect) {
  protect.insert(protect.end(), in_flight().begin(), in_flight().end());
  protect.insert(protect.end(), restoring().begin(), restoring().end());
  return protect;
}

// Checks the copy in `dest`, gives it its name and prunes the internal folder. Under the mutex.
Result<InternalBackup> finish_internal(AppState& state, const std::string& prefix, const fs::path& path,
                                       DbHandle& dest, const BackupOptions& options) {
  fs::path temp = temp_for(path);
  auto copied_kind = inspect_farm_db(dest.get());
  const bool holds_farm = copied_kind && *copied_kind == FarmFileKind::farm;
  // Leave WAL mode so the file stands alone; closing then removes the copy's -wal and -shm.
  auto mode = exec_script(dest.get(), "PRAGMA journal_mode=DELETE");
  dest.reset();
  auto ready = mode;
  if (ready) {
    // The copy's bytes go to disk while the check reads them from memory: the check
    // is CPU-bound and the sync is I/O-bound, so neither waits for the other.
    auto synced = std::async(std::launch::async, [&temp] { return sync_path(temp); });
    ready = verify_backup(temp);
    auto sync_result = synced.get();
    if (ready) ready = sync_result;
  }
  if (ready) ready = publish(temp, path);
  if (!ready) {
    remove_temp(temp);
    return std::unexpected(ready.error());
  }
  InternalBackup made{prefix, path, holds_farm, options.protect};
  made.protect.push_back(path);
  if (holds_farm) prune_backups(state.backup_dir, prefix, spared(made.protect), path);
  return made;
}

// The open farm's backup in the internal folder. Under the mutex.
Result<InternalBackup> internal_backup(AppState& state, std::string_view kind, const BackupOptions& options) {
  std::time_t when = options.when.value_or(std::time(nullptr));
  fs::path path;
  DbHandle dest;
  auto prefix = copy_open_farm(state, when, kind, path, dest);
  if (!prefix) return std::unexpected(prefix.error());
  return finish_internal(state, *prefix, path, dest, options);
}

}  // namespace

BackupFilesLock::BackupFilesLock() : lock_(backup_files_mutex()) {}

SparedFromRetention::SparedFromRetention(fs::path file) : file_(std::move(file)) {
  std::lock_guard files(backup_files_mutex());
  restoring().insert(file_);
}

SparedFromRetention::~SparedFromRetention() {
  if (file_.empty()) return;
  std::lock_guard files(backup_files_mutex());
  if (auto it = restoring().find(file_); it != restoring().end()) restoring().erase(it);
}

Result<InternalBackup> backup_locked_farm(AppState& state, const BackupFilesLock&, sqlite3* db,
                                          std::string_view kind, const BackupOptions& options) {
  // The copy would wait on its own connection's write lock, and could only hold what is not committed.
  if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE) return err_text("backup after a write");
  fs::path path;
  DbHandle dest;
  auto prefix = copy_farm_through(state, db, options.when.value_or(std::time(nullptr)), kind, path, dest);
  if (!prefix) return std::unexpected(prefix.error());
  return finish_internal(state, *prefix, path, dest, options);
}

// The external copy of a published backup and its retention; gives the backup's message.
// Takes the mutex only to name, publish and prune.
std::string copy_backup_to_external(AppState& state, InternalBackup made) {
  std::string message = path_text(made.path);
  auto external = load_backup_settings(state.settings_path);
  if (!external) return message;
  auto copied = copy_to_external(made.path, fs::path(*external));
  if (!copied) return message + " (external failed: " + copied.error() + ")";
  std::lock_guard files(backup_files_mutex());
  made.protect.back() = *copied;
  if (made.holds_farm) prune_backups(fs::path(*external), made.prefix, spared(made.protect), *copied);
  return message + " + external";
}

Result<fs::path> copy_to_external(const fs::path& backup, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err_text(os_error_text(ec));
  fs::path path = folder / backup.filename();
  std::string temp = path.string() + ".tmp-XXXXXX";
  {
    std::lock_guard files(backup_files_mutex());
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return err_text(os_error_text(errno));
    ::close(fd);
    in_flight().insert(temp);
  }
  // A read/write loop keeps the system's reason: a full drive says so, not "Input/output error".
  // `backup` was checked whole just before and the copy is its bytes: checking them
  // again would double the backup's time.
  auto done = copy_file_bytes(backup, temp);
  if (done) done = sync_path(temp);
  std::lock_guard files(backup_files_mutex());
  in_flight().erase(temp);
  if (done) done = publish(temp, path);
  if (!done) {
    remove_temp(temp);
    return std::unexpected(done.error());
  }
  return path;
}

Result<std::string> create_backup(AppState& state, std::string_view kind, const BackupOptions& options) {
  Result<InternalBackup> made;
  {
    std::lock_guard files(backup_files_mutex());
    made = internal_backup(state, kind, options);
  }
  if (!made) return std::unexpected(made.error());
  return copy_backup_to_external(state, std::move(*made));
}

Result<std::string> create_file_backup(AppState& state, const std::string& farm_file, std::string_view kind,
                                       const BackupOptions& options) {
  Result<InternalBackup> made;
  {
    std::lock_guard files(backup_files_mutex());
    auto source = open_db((state.data_dir / farm_file).string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!source) return std::unexpected(source.error());
    sqlite3_busy_timeout(source->get(), 5000);
    const std::string prefix = prefix_for_file(farm_file);
    fs::path path = state.backup_dir / free_backup_name(backup_folders(state), prefix, options.when.value_or(std::time(nullptr)), kind);
    DbHandle dest;
    if (auto copied = copy_to_temp(source->get(), path, dest); !copied) return std::unexpected(copied.error());
    made = finish_internal(state, prefix, path, dest, options);
  }
  if (!made) return std::unexpected(made.error());
  return copy_backup_to_external(state, std::move(*made));
}

Result<void> daily_backup_if_due(AppState& state, std::optional<std::time_t> when) {
  Result<InternalBackup> made;
  {
    std::lock_guard files(backup_files_mutex());
    auto prefix = backup_prefix(state);
    if (!prefix) return {};
    std::time_t now = when.value_or(std::time(nullptr));
    std::string today = *prefix + local_day(now);
    std::error_code ec;
    fs::directory_iterator it(state.backup_dir, ec);
    if (ec) return err_text(os_error_text(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::string name = file_name_text(it->path());
      if (name.starts_with(today) && is_backup_name(name, *prefix)) return {};
    }
    made = internal_backup(state, "daily", BackupOptions{now, {}});
  }
  if (!made) return std::unexpected(made.error());
  (void)copy_backup_to_external(state, std::move(*made));
  return {};
}

}  // namespace harvel
