#include "sync/before_sync_backup.h"

namespace harvel {

// TODO(farms-backup): call the backup module's create_backup(state, "before-sync")
// once it is on main; until then only the open-farm check runs and no file is written.
Result<void> take_before_sync_backup(AppState& state) {
  auto farm = state.current_farm.lock();
  if (!farm) return std::unexpected(farm.error());
  if (!**farm) return err_text(kNoFarmOpen);
  return {};
}

}  // namespace harvel
