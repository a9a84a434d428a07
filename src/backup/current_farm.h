// Closing the open farm: the one way a farm stops being open.
#pragma once

#include "lib/app_state.h"

namespace harvel {

// Takes the open farm's "close" backup, then drops its connection and clears
// `current_farm`, each step under its own lock. Never fails: a poisoned lock
// skips the backup, and the connection and entry are dropped all the same,
// which makes both sound again.
void close_current_farm(AppState& state);

}  // namespace harvel
