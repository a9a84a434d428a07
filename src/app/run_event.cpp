#include "app/run_event.h"

#include "backup/current_farm.h"

namespace harvel {

void on_run_event(AppState& state, RunEvent event) {
  // An exit request is never vetoed; only the exit itself closes the farm.
  if (event == RunEvent::exit) close_current_farm(state);
}

}  // namespace harvel
