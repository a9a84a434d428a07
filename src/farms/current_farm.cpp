/*
 * Resets the farm entry, then the connection, never holding both locks.
 */
#include "farms/current_farm.h"

namespace harvel {

void close_current_farm(AppState& state) {
  if (auto farm = state.current_farm.lock()) (*farm)->reset();
  if (auto db = state.db.lock()) (*db)->reset();
}

}  // namespace harvel
