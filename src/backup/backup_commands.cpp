/*
 * Turns backup requests into calls on the backup functions and their results into replies.
 * Handlers that take arguments check them first and stop at the first error, before anything is
 * restored or saved. The array at the end ties each name to its handler and is what the command
 * table takes in.
 */
#include "backup/backup_commands.h"

#include "backup/backup_list.h"
#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "backup/restore.h"
#include "lib/app_state.h"
#include "lib/args.h"
#include "lib/expected_farm.h"
#include "lib/utf8.h"

namespace harvel {
namespace {

Reply cmd_backup_now(AppState& state, const Request&) { return to_reply(create_backup(state, "manual")); }

Reply cmd_list_backups(AppState& state, const Request&) { return to_reply(list_backups(state)); }

Reply cmd_restore_backup(AppState& state, const Request& req) {
  auto path = Args(req).text("path");
  if (!path) return Reply::error(path.error());
  // The request also says which farm it means; a mismatch with the state ends the call before
  // restore_backup runs.
  auto expected = expected_farm(req);
  if (!expected) return Reply::error(expected.error());
  // Commands run one at a time, so the farm looked at here is the one restored.
  if (auto same = check_expected_farm(state, *expected); !same) return Reply::error(same.error());
  return to_reply(restore_backup(state, *path));
}

Reply cmd_get_paths(AppState& state, const Request&) {
  const auto& data = state.data_dir.native();
  const auto& backups = state.backup_dir.native();
  // Linux paths may hold any bytes but JSON text must be UTF-8, so both are checked before they go
  // into the reply.
  if (!is_valid_utf8(data) || !is_valid_utf8(backups)) return Reply::error(kInvalidUtf8Path);
  nlohmann::json out;
  out["dataDir"] = data;
  out["backupDir"] = backups;
  auto external = load_backup_settings(state.settings_path);
  // Without a stored folder the key is still there, with null as its value.
  out["externalDir"] = external ? nlohmann::json(*external) : nlohmann::json(nullptr);
  return Reply::json(out);
}

Reply cmd_set_external_dir(AppState& state, const Request& req) {
  auto dir = Args(req).optional_text("dir");
  if (!dir) return Reply::error(dir.error());
  // Two layers: the outer one fails on a bad argument, the inner one is empty when no folder was
  // given. An empty one skips the path check and is saved as such.
  if (*dir) {
    if (auto checked = checked_local_path(**dir); !checked) return Reply::error(checked.error());
  }
  return to_reply(save_backup_settings(state.settings_path, *dir));
}

constexpr Command kCommands[] = {
    {"backup_now", cmd_backup_now},
    {"list_backups", cmd_list_backups},
    {"restore_backup", cmd_restore_backup},
    {"get_paths", cmd_get_paths},
    {"set_external_dir", cmd_set_external_dir},
};

}  // namespace

std::span<const Command> backup_commands() { return kCommands; }

}  // namespace harvel
