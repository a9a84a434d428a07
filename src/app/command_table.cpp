/*
 * Joins the command lists of four modules into one table and answers requests by searching it for
 * the exact name. A request goes from handle_request to dispatch_command, which finds the entry
 * and passes its function to run_command, where exceptions become error replies. A name that
 * matches nothing travels back as nullopt and turns into the not-found reply.
 */
#include "app/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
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
  std::vector<std::string_view> names;
  for (const auto& c : table) names.push_back(c.name);
  require_unique_names(names);
  return table;
}

}  // namespace

void require_unique_names(std::span<const std::string_view> names) {
  std::set<std::string_view> seen;
  for (auto name : names) {
    // insert reports false in second when the set already holds an equal name.
    if (!seen.insert(name).second) {
      // A string_view need not end in a null byte, so its length is given as the precision.
      std::fprintf(stderr, "duplicate command name %.*s\n", static_cast<int>(name.size()), name.data());
      std::abort();
    }
  }
}

Reply command_not_found(std::string_view name) { return Reply::error("Command " + std::string(name) + " not found"); }

std::span<const Command> command_table() {
  // Built on the first call and then kept, so the returned span stays valid between calls.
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
  return command_not_found(request.name);
}

}  // namespace harvel
