// The backup commands of the command table: backup_now, list_backups,
// restore_backup, get_paths and set_external_dir.
#pragma once

#include <span>

#include "lib/command.h"

namespace harvel {

std::span<const Command> backup_commands();

}  // namespace harvel
