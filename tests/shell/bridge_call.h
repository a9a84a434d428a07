// Shell tests' way to run a bridge name as `serve_ipc` does: found in the
// bridge's one list, run by the command table's runner.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "lib/app_state.h"
#include "shell/ipc.h"

namespace harvel::test {

inline Request call(std::string name, nlohmann::json args = nlohmann::json::object()) {
  Request r;
  r.name = std::move(name);
  r.args = std::move(args);
  return r;
}

// The reply of a command of the bridge's list that needs no data folder (the token
// commands); "Command X not found" for a name the list lacks.
inline Reply run_bridge_command(const Request& request) {
  AppState no_folder("/nonexistent/harvel-test");
  const BridgeName* entry = find_bridge_name(request.name);
  if (!entry || !entry->run) return command_not_found(request.name);
  return run_command(entry->run, no_folder, request);
}

}  // namespace harvel::test
