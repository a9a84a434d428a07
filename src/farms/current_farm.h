// Closing the open farm: the one way a farm stops being open.
#pragma once

#include "lib/app_state.h"

namespace harvel {

// Drops the open farm's connection and clears `current_farm`. Never fails;
// a poisoned lock only skips the part of the work that needs it.
void close_current_farm(AppState& state);

}  // namespace harvel
