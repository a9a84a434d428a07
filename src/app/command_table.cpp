#include "app/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <vector>

#include "backup/backup_commands.h"
#include "farms/farm_commands.h"
#include "lib/sql_bridge.h"
#include "sync/sync_commands.h"

namespace harvel {
namespace {

std::vector<Command> build_table() {
  std::vector<Command> table;
  for (auto group : {sql_bridge_commands(), farm_commands(), backup_commands(), sync_commands()})
    table.insert(table.end(), group.begin(), group.end());
  std::set<std::string_view> seen;
  for (const auto& c : table) {
    if (!seen.insert(c.name).second) {
      std::fprintf(stderr, "duplicate command name %.*s\n", static_cast<int>(c.name.size()), c.name.data());
      std::abort();
    }
  }
  return table;
}

}  // namespace

std::span<const Command> command_table() {
  static const std::vector<Command> table = build_table();
  return table;
}

Reply run_command(CommandFn run, AppState& state, const Request& request) noexcept {
  try {
    return run(state, request);
  } catch (const std::bad_alloc&) {
    return Reply::error("out of memory");
  } catch (const std::exception& e) {
    return Reply::error(e.what());
  } catch (...) {
    return Reply::error("unknown failure");
  }
}

std::optional<Reply> dispatch_command(const Request& request, AppState& state) {
  for (const auto& c : command_table())
    if (c.name == request.name) return run_command(c.run, state, request);
  return std::nullopt;
}

Reply handle_request(const Request& request, AppState& state) {
  if (auto reply = dispatch_command(request, state)) return std::move(*reply);
  return Reply::error("Command " + request.name + " not found");
}

}  // namespace harvel
