// Restoring a listed backup into the open farm, then reopening the farm file.
//
// Invariants:
//  1. Only a path that list_backups gives for the open farm is restored.
//  2. Nothing changes until the chosen file has passed the integrity check and a
//     "before-restore" backup of the farm exists; retention of that backup spares the chosen file.
//  3. The chosen file is opened before that backup runs, so the copy reads it even if it is
//     renamed over or deleted meanwhile.
//  4. The copy into the open connection is one write transaction: a crash leaves the old or the new content.
//  5. `db` is held from the copy to the reopening, `current_farm` taken inside it: the only
//     nesting in that order, shared with opening a farm and taking a backup.
#pragma once

#include <string_view>

#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

inline constexpr const char* kNotListedBackup = "not a backup of the open farm";

// Gives "ok". On a failure before the copy the farm is unchanged; when only the
// reopening fails the farm stays recorded without a connection.
Result<std::string> restore_backup(AppState& state, std::string_view path);

}  // namespace harvel
