// Retention: each folder keeps the two newest backups of each farm.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace harvel {

inline constexpr std::size_t kBackupsKept = 2;

// Removes the temporary copies of `prefix` in `folder` left by a killed backup
// (".db.tmp", ".db.tmp-XXXXXX" and the "-journal", "-wal" and "-shm" of the first),
// except the paths in `protect`. Never fails.
void remove_backup_leftovers(const std::filesystem::path& folder, std::string_view prefix,
                             std::span<const std::filesystem::path> protect = {});

// Deletes the oldest backups of `prefix` in `folder` until at most two remain.
// A path in `protect` (the backup just written, a restore's source) is never
// deleted but still counts as taken off, so its folder may keep three files.
// Only backups of the farm of `made` (the backup just written; else the newest)
// count: one whose `syncFarmId` differs holds another farm and stays (one without
// counts as this farm). While the two that stay hold no row, the newest backup
// that does stays as well.
// Temporary copies of the prefix left by a crash are removed, those in `protect` spared.
// Never fails: an unlistable folder or an undeletable file is left as it is.
void prune_backups(const std::filesystem::path& folder, std::string_view prefix,
                   std::span<const std::filesystem::path> protect = {}, const std::filesystem::path& made = {});

}  // namespace harvel
