/*
 * Backs up first, because the backup reads the farm entry and connection that the later steps
 * clear.
 */
#include "backup/current_farm.h"

#include "backup/create_backup.h"

namespace harvel {

void close_current_farm(AppState& state) {
  bool open = false;
  // The farm lock ends here, since create_backup locks `db` before it.
  if (auto farm = state.current_farm.lock()) open = (**farm).has_value();
  if (open) (void)create_backup(state, "close");
  { auto db = state.db.lock_to_replace(); }
  { auto farm = state.current_farm.lock_to_replace(); }
}

}  // namespace harvel
