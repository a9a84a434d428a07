/*
 * Runs an import under the backup and database locks, with a callback that takes the backup when
 * the import asks for it. The locks end with the inner block, and only then is the external copy
 * made.
 */
#include "sync/before_sync_backup.h"

#include "backup/create_backup.h"
#include "lib/expected_farm.h"
#include "sync/sync_import.h"

namespace harvel {

Result<SyncSummary> import_with_backup(AppState& state, const CompactDocument& document, bool force,
                                       std::optional<std::uint32_t> expected) {
  // Stays empty unless the callback ran and succeeded, so it also tells whether there is anything
  // to copy.
  std::optional<InternalBackup> backup;
  Result<SyncSummary> summary;
  {
    BackupFilesLock files;
    auto lock = state.db.lock();
    if (!lock) return std::unexpected(lock.error());
    // Comes before the test for an open database, so a farm mismatch is the error reported first.
    if (auto same = check_expected_farm(state, expected); !same) return std::unexpected(same.error());
    if (!**lock) {
      auto farm = state.current_farm.lock();
      if (!farm) return std::unexpected(farm.error());
      return err_text(**farm ? kDatabaseNotOpen : kNoFarmOpen);
    }
    sqlite3* db = (*lock)->get();
    summary = apply_sync_document(db, document, force, [&]() -> Result<void> {
      auto made = backup_locked_farm(state, files, db, "before-sync");
      if (!made) return std::unexpected(made.error());
      backup = std::move(*made);
      return {};
    });
  }
  // The backup stays whatever the merge did; its external copy waits for no lock of the farm.
  if (backup) (void)copy_backup_to_external(state, std::move(*backup));
  // The merge's own outcome: a failed external copy does not change it.
  return summary;
}

}  // namespace harvel
