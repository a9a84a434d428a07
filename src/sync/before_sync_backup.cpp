#include "sync/before_sync_backup.h"

#include "backup/create_backup.h"

namespace harvel {

Result<void> take_before_sync_backup(AppState& state) {
  auto made = create_backup(state, "before-sync");
  if (!made) return std::unexpected(made.error());
  return {};
}

}  // namespace harvel
