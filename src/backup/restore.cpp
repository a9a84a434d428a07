#include "backup/restore.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "backup/current_farm.h"
#include "backup/db_copy.h"
#include "lib/sql_bridge.h"
#include "lib/farm_file.h"
#include "lib/files.h"
#include "lib/sqlite.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

// The damaged file moves aside whole: its write-ahead log goes with it, the shared-memory index holds no data.
Result<fs::path> keep_farm_file_aside(const fs::path& target) {
  auto aside = keep_aside(target, ".bad");
  if (!aside) return std::unexpected(aside.error());
  std::error_code ec;
  if (fs::exists(with_suffix(target, "-wal"), ec)) fs::rename(with_suffix(target, "-wal"), with_suffix(*aside, "-wal"), ec);
  if (ec) return err_text(os_error_text(ec));
  fs::remove(with_suffix(target, "-shm"), ec);
  return *aside;
}

// A file kept aside goes back under its name when the backup could not be put in its place.
void put_back(const fs::path& aside, const fs::path& target) {
  std::error_code ec;
  if (fs::exists(with_suffix(aside, "-wal"), ec)) fs::rename(with_suffix(aside, "-wal"), with_suffix(target, "-wal"), ec);
  if (::rename(aside.c_str(), target.c_str()) == 0) (void)sync_path(target.parent_path());
}

// The refusal of a restore whose safety copy of a readable farm could not be made.
std::string no_safety_copy(AppState& state, const std::string& why) {
  return with_parts(std::string(kRestoreNoSafetyCopy) + path_text(state.backup_dir) + " (" + why + ")",
                    {"restore_no_copy", path_text(state.backup_dir), why});
}

// A checked copy of a backup in a temporary file of our own beside the farm file:
// what the backup held when it was read, whatever happens to the backup since.
// Removed with its journal when it goes, unless it was put in place.
class StagedCopy {
 public:
  // `source` written to a new temporary file beside `target` and checked whole.
  static Result<StagedCopy> make(sqlite3* source, const fs::path& target) {
    std::string temp = target.string() + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return err_text(os_error_text(errno));
    ::close(fd);
    StagedCopy staged(temp);
    {
      auto dest = open_db(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
      if (!dest) return std::unexpected(dest.error());
      if (auto copied = copy_database(source, dest->get()); !copied) return std::unexpected(copied.error());
    }
    // The backup may have changed under the copy (another program rewriting it):
    // only a copy that reads whole goes on.
    if (auto ok = verify_backup(temp); !ok) return std::unexpected(ok.error());
    return staged;
  }
  StagedCopy(StagedCopy&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;
  StagedCopy& operator=(StagedCopy&&) = delete;
  ~StagedCopy() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
    fs::remove(with_suffix(path_, "-journal"), ec);
  }
  const fs::path& path() const { return path_; }

  // Synced, then renamed over `target`.
  Result<void> put_in_place(const fs::path& target) {
    if (auto synced = sync_path(path_); !synced) return synced;
    // A log left beside the old file would be replayed into the new one.
    std::error_code ec;
    fs::remove(with_suffix(target, "-wal"), ec);
    fs::remove(with_suffix(target, "-shm"), ec);
    if (::rename(path_.c_str(), target.c_str()) != 0) return err_text(os_error_text(errno));
    path_.clear();
    (void)sync_path(target.parent_path());
    return {};
  }

 private:
  explicit StagedCopy(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// `source` written to a new temporary file beside `target`, checked, then renamed over it.
Result<void> install_copy(sqlite3* source, const fs::path& target) {
  auto staged = StagedCopy::make(source, target);
  if (!staged) return std::unexpected(staged.error());
  return staged->put_in_place(target);
}

// True when `path` is the path a listing gives for a backup of `prefix` in either
// backups folder, and no file is there now.
bool is_gone_backup(AppState& state, std::string_view prefix, std::string_view path) {
  const fs::path named(path);
  const std::string name = file_name_text(named);
  if (!is_backup_name(name, prefix)) return false;
  std::vector<fs::path> folders = {state.backup_dir};
  if (auto external = load_backup_settings(state.settings_path)) folders.emplace_back(*external);
  for (const auto& folder : folders) {
    if (path_text(folder / named.filename()) != path) continue;
    std::error_code ec;
    return !fs::exists(folder / named.filename(), ec) && !ec;
  }
  return false;
}

}  // namespace

Result<CheckedBackup> open_listed_backup(AppState& state, std::string_view prefix,
                                         const std::vector<BackupEntry>& listed, std::string_view path,
                                         const char* not_listed) {
  const BackupEntry* chosen = nullptr;
  for (const auto& e : listed)
    if (e.path == path) chosen = &e;
  if (!chosen) return err_text(is_gone_backup(state, prefix, path) ? kBackupGone : not_listed);
  SparedFromRetention spared(chosen->file);
  auto db = open_to_check(chosen->file);
  if (db) {
    if (auto ok = check_integrity(db->get()); !ok) db = std::unexpected(ok.error());
  }
  if (!db) {
    std::error_code ec;
    if (!fs::exists(chosen->file, ec) && !ec) return err_text(kBackupGone);  // removed since it was listed
    return std::unexpected(db.error());
  }
  return CheckedBackup{std::move(spared), std::move(*db), chosen->file};
}

Result<void> restore_into_closed_farm(AppState& state, const std::string& farm_file, sqlite3* source,
                                      const fs::path& chosen) {
  const fs::path target = state.data_dir / farm_file;
  auto kind = inspect_farm_file(target);
  std::optional<fs::path> aside;
  if (!(kind && *kind == FarmFileKind::missing)) {
    auto saved = create_file_backup(state, farm_file, "before-restore", BackupOptions{std::nullopt, {chosen}});
    if (!saved) {
      // Only a file that cannot be read whole goes aside; a readable one stays as it is.
      if (verify_backup(target)) return err_text(no_safety_copy(state, saved.error()));
      auto kept = keep_farm_file_aside(target);
      if (!kept) return std::unexpected(kept.error());
      aside = *kept;
    }
  }
  auto installed = install_copy(source, target);
  if (!installed && aside) put_back(*aside, target);
  return installed;
}

Result<std::string> restore_backup(AppState& state, std::string_view path) {
  auto listed = list_backups(state);
  if (!listed) return std::unexpected(listed.error());
  auto prefix = backup_prefix(state);
  if (!prefix) return std::unexpected(prefix.error());
  auto checked = open_listed_backup(state, *prefix, *listed, path, kNotListedBackup);
  if (!checked) return std::unexpected(checked.error());
  const std::filesystem::path file = checked->file;
  DbHandle& source = checked->db;

  auto before = create_backup(state, "before-restore", BackupOptions{std::nullopt, {file}});
  if (!before) {
    // A farm that reads whole stays open and as it was: the copy failed for want of room
    // or of a writable backups folder, which the user can mend.
    {
      auto db = lock_open_db(state);
      if (!db) return std::unexpected(db.error());
      if (check_integrity((*db)->get())) return err_text(no_safety_copy(state, before.error()));
    }
    // The open farm cannot be read whole (it is corrupt): restore it closed, its file kept aside.
    std::string farm_file;
    {
      auto farm = state.current_farm.lock();
      if (!farm) return std::unexpected(farm.error());
      if (!**farm) return err_text(kNoFarmOpen);
      farm_file = (**farm)->file;
    }
    {
      auto db = state.db.lock();
      if (!db) return std::unexpected(db.error());
      (*db)->reset();
    }
    if (auto restored = restore_into_closed_farm(state, farm_file, source.get(), file); !restored) {
      // The farm file is back as it was: open it again, as it was before.
      if (auto again = open_farm_db(state.data_dir / farm_file)) {
        if (auto db = state.db.lock()) **db = std::move(*again);
      }
      return std::unexpected(restored.error());
    }
    source.reset();
    auto reopened = open_farm_db(state.data_dir / farm_file);
    if (!reopened) return std::unexpected(reopened.error());
    auto db = state.db.lock();
    if (!db) return std::unexpected(db.error());
    **db = std::move(*reopened);
    return std::string("ok");
  }

  std::string farm_file;
  {
    auto farm = state.current_farm.lock();
    if (!farm) return std::unexpected(farm.error());
    if (!**farm) return err_text(kNoFarmOpen);
    farm_file = (**farm)->file;
  }
  // The farm takes the backup from a checked copy of our own, never from the backup
  // file itself, which another program may rewrite while it is read: the farm ends
  // as it was (the restore fails) or as the backup, whole.
  auto staged = StagedCopy::make(source.get(), state.data_dir / farm_file);
  if (!staged) return std::unexpected(staged.error());
  source.reset();
  auto staged_db = open_to_check(staged->path());
  if (!staged_db) return std::unexpected(staged_db.error());

  auto db = lock_open_db(state);
  if (!db) return std::unexpected(db.error());
  if (auto copied = copy_database(staged_db->get(), (*db)->get()); !copied) return std::unexpected(copied.error());
  staged_db->reset();
  (*db)->reset();

  auto reopened = open_farm_db(state.data_dir / farm_file);
  if (!reopened) return std::unexpected(reopened.error());
  **db = std::move(*reopened);
  return std::string("ok");
}

Result<std::string> restore_farm_file_backup(AppState& state, const std::string& farm_file, std::string_view path) {
  auto checked = open_listed_backup(state, prefix_for_file(farm_file), list_farm_file_backups(state, farm_file), path,
                                    kNotFarmBackup);
  if (!checked) return std::unexpected(checked.error());
  close_current_farm(state);  // its "close" backup spares the chosen one, as every backup does while it is held
  if (auto restored = restore_into_closed_farm(state, farm_file, checked->db.get(), checked->file); !restored)
    return std::unexpected(restored.error());
  return std::string("ok");
}

}  // namespace harvel
