#include "backup/restore.h"

#include "backup/backup_list.h"
#include "backup/create_backup.h"
#include "backup/db_copy.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"

namespace harvel {

Result<std::string> restore_backup(AppState& state, std::string_view path) {
  auto listed = list_backups(state);
  if (!listed) return std::unexpected(listed.error());
  const BackupEntry* chosen = nullptr;
  for (const auto& e : *listed)
    if (e.path == path) chosen = &e;
  if (!chosen) return err_text(kNotListedBackup);
  const std::filesystem::path file = chosen->file;

  auto source = open_db(file.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!source) return std::unexpected(source.error());
  if (auto ok = check_integrity(source->get()); !ok) return std::unexpected(ok.error());

  auto before = create_backup(state, "before-restore", BackupOptions{std::nullopt, {file}});
  if (!before) return std::unexpected(before.error());

  auto db = lock_open_db(state);
  if (!db) return std::unexpected(db.error());
  if (auto copied = copy_database(source->get(), (*db)->get()); !copied) return std::unexpected(copied.error());
  source->reset();
  (*db)->reset();

  std::string farm_file;
  {
    auto farm = state.current_farm.lock();
    if (!farm) return std::unexpected(farm.error());
    if (!**farm) return err_text(kNoFarmOpen);
    farm_file = (**farm)->file;
  }
  auto reopened = open_farm_db(state.data_dir / farm_file);
  if (!reopened) return std::unexpected(reopened.error());
  **db = std::move(*reopened);
  return std::string("ok");
}

}  // namespace harvel
