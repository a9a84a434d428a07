// What the host does on the shell's run events: at exit the open farm is closed.
#pragma once

#include "lib/app_state.h"

namespace harvel {

enum class RunEvent { exit_requested, exit, other };

void on_run_event(AppState& state, RunEvent event);

}  // namespace harvel
