// The backup of kind "before-sync" that every import takes before it merges:
// the way back from a merge the user regrets.
#pragma once

#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

// Takes the open farm's "before-sync" backup. Fails with "no farm open" when
// no farm is open, or with the backup's error; the farm is untouched either way.
Result<void> take_before_sync_backup(AppState& state);

}  // namespace harvel
