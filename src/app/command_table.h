// The one table through which the page reaches the host: lookup by exact name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "lib/command.h"

namespace harvel {

// Every command of the host core, each name once. The bridge reaches them
// through its own list (`bridge_names` in shell/ipc.h), which adds the shell's.
std::span<const Command> command_table();

// Stops the program, naming the repeat, when a name occurs twice: a lookup by
// name must find one entry. Runs once, as a list is built.
void require_unique_names(std::span<const std::string_view> names);

// The reply to a name no list holds: "Command X not found".
Reply command_not_found(std::string_view name);

// Runs one command body; an exception it throws, allocation failure included,
// becomes its error reply, so no failure of a command ends the program.
Reply run_command(CommandFn run, AppState& state, const Request& request) noexcept;

// Runs the named command; nullopt when the name is not in the table.
std::optional<Reply> dispatch_command(const Request& request, AppState& state);

// What a transport answers: the command's reply, or "Command X not found".
Reply handle_request(const Request& request, AppState& state);

}  // namespace harvel
