// The hourly background job: sleeps, then makes the open farm's daily backup if due.
#pragma once

#include <chrono>
#include <memory>

#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

inline constexpr std::chrono::seconds kAutoBackupPeriod{3600};

// Forever: sleep `period`, run daily_backup_if_due, drop its result.
[[noreturn]] void auto_backup_loop(std::shared_ptr<AppState> state, std::chrono::milliseconds period);

// Starts the loop on a detached thread that is never joined; it ends with the
// process. Fails with the system's text when the thread cannot be created.
Result<void> start_auto_backup(std::shared_ptr<AppState> state,
                               std::chrono::milliseconds period = kAutoBackupPeriod);

}  // namespace harvel
