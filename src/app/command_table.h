// The one table through which the page reaches the host: lookup by exact name.
#pragma once

#include <optional>
#include <span>

#include "lib/command.h"

namespace harvel {

// Every command of the host, each name once.
std::span<const Command> command_table();

// Runs one command body; an exception it throws, allocation failure included,
// becomes its error reply, so no failure of a command ends the program.
Reply run_command(CommandFn run, AppState& state, const Request& request) noexcept;

// Runs the named command; nullopt when the name is not in the table.
std::optional<Reply> dispatch_command(const Request& request, AppState& state);

// What a transport answers: the command's reply, or "Command X not found".
Reply handle_request(const Request& request, AppState& state);

}  // namespace harvel
