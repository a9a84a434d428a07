/*
 * Turns bridge requests about farms into changes of the registry on disk and of the open farm held
 * in `AppState`. A handler reads its arguments and passes them to the matching function further
 * down, whose result or error becomes the reply. Those functions load the registry afresh, so no
 * farm list is kept here between calls. Opening has an order to keep: the old farm is closed, the
 * new file inspected, and only then the database opened and recorded as current.
 */
#include "farms/farm_commands.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup/create_backup.h"
#include "backup/db_copy.h"
#include "backup/restore.h"
#include "backup/current_farm.h"
#include "farms/farm_names.h"
#include "farms/registry.h"
#include "lib/args.h"
#include "lib/farm_file.h"
#include "lib/sql_bridge.h"

namespace harvel {
namespace {

// Points into `registry.farms`, so the result lasts only while that vector lives unchanged; null
// when no entry has the id.
const Farm* find_farm(const Registry& registry, std::uint32_t id) {
  for (const auto& f : registry.farms)
    if (f.id == id) return &f;
  return nullptr;
}

// Refuses a file that would lose a farm if it were opened (and so migrated and backed up) as it is.
Result<void> check_farm_file(AppState& state, const Farm& farm) {
  auto kind = inspect_farm_file(state.data_dir / farm.file);
  if (!kind) return std::unexpected(kind.error());
  switch (*kind) {
    case FarmFileKind::farm:
      return {};
    case FarmFileKind::foreign:
      return err_text(kNotFarmDatabase + farm.file);
    case FarmFileKind::missing:
    // A missing or empty file that has backups once held a farm: opening it would start a blank
    // one under the same name, so it is refused.
    case FarmFileKind::empty:
      if (!has_farm_backup(state, farm.file)) return {};  // a new farm, filled by the migrations
      return err_text((*kind == FarmFileKind::missing ? kFarmFileMissing : kFarmFileEmpty) + farm.file);
  }
  // Reached only by a kind that no case above names.
  return {};
}

Reply cmd_list_farms(AppState& state, const Request&) { return to_reply(list_farms(state)); }

Reply cmd_add_farm(AppState& state, const Request& req) {
  auto name = Args(req).text("name");
  if (!name) return Reply::error(name.error());
  return to_reply(add_farm(state, *name));
}

Reply cmd_rename_farm(AppState& state, const Request& req) {
  Args args(req);
  auto id = args.u32("id");
  if (!id) return Reply::error(id.error());
  auto name = args.text("name");
  if (!name) return Reply::error(name.error());
  return to_reply(rename_farm(state, *id, *name));
}

Reply cmd_open_farm(AppState& state, const Request& req) {
  auto id = Args(req).u32("id");
  if (!id) return Reply::error(id.error());
  return to_reply(open_farm(state, *id));
}

Reply cmd_close_farm(AppState& state, const Request&) {
  // Closing reports no failure, so the reply is null even when no farm was open.
  close_current_farm(state);
  return Reply::json_text("null");
}

Reply cmd_list_farm_backups(AppState& state, const Request& req) {
  auto id = Args(req).u32("id");
  if (!id) return Reply::error(id.error());
  return to_reply(list_farm_backups(state, *id));
}

Reply cmd_restore_farm_backup(AppState& state, const Request& req) {
  Args args(req);
  auto id = args.u32("id");
  if (!id) return Reply::error(id.error());
  auto path = args.text("path");
  if (!path) return Reply::error(path.error());
  return to_reply(restore_farm_backup(state, *id, *path));
}

constexpr Command kCommands[] = {
    {"list_farms", cmd_list_farms},
    {"add_farm", cmd_add_farm},
    {"rename_farm", cmd_rename_farm},
    {"open_farm", cmd_open_farm},
    {"close_farm", cmd_close_farm},
    {"list_farm_backups", cmd_list_farm_backups},
    {"restore_farm_backup", cmd_restore_farm_backup},
};

}  // namespace

Result<std::vector<FarmInfo>> list_farms(AppState& state) {
  Registry registry = load_registry(state.data_dir);
  std::optional<std::uint32_t> open_id;
  {
    // The lock ends with this block, before the farm files are read one by one.
    auto farm = state.current_farm.lock();
    if (!farm) return std::unexpected(farm.error());
    if (**farm) open_id = (**farm)->id;
  }
  std::vector<FarmInfo> out;
  out.reserve(registry.farms.size());
  for (const auto& f : registry.farms) {
    FarmInfo info = read_farm_info(state.data_dir, f);
    // With no farm open `open_id` is empty and equals no id, so no entry is marked current.
    info.current = open_id == f.id;
    info.last = registry.last == f.id;
    out.push_back(std::move(info));
  }
  return out;
}

Result<std::uint32_t> add_farm(AppState& state, std::string_view name) {
  Registry registry = load_registry(state.data_dir);
  // Ids grow from the highest in the list and gaps stay unused: ids 1 and 4 give 5, an empty list
  // gives 1. The highest possible value is refused, as adding one would wrap to 0.
  std::uint32_t id = 1;
  if (!registry.farms.empty()) {
    auto top = std::max_element(registry.farms.begin(), registry.farms.end(),
                                [](const Farm& a, const Farm& b) { return a.id < b.id; })->id;
    if (top == std::numeric_limits<std::uint32_t>::max()) return err_text(kNoFreeFarmId);
    id = top + 1;
  }
  // Lets `next_farm_file` see which names already have backups: a new farm given such a name would
  // have no file yet and be refused by `check_farm_file`.
  auto has_backups = [&](const std::string& file) { return !list_backups_of(state, prefix_for_file(file)).empty(); };
  registry.farms.push_back(Farm{id, cap_farm_name(trim_white_space(name)), next_farm_file(state.data_dir, id, has_backups)});
  if (auto saved = save_registry(state.data_dir, registry); !saved) return std::unexpected(saved.error());
  return id;
}

Result<void> rename_farm(AppState& state, std::uint32_t id, std::string_view name) {
  Registry registry = load_registry(state.data_dir);
  auto it = std::find_if(registry.farms.begin(), registry.farms.end(), [&](const Farm& f) { return f.id == id; });
  if (it == registry.farms.end()) return err_text(kFarmNotFound);
  // Only the name changes; the file name stays, and the backups are looked up by it.
  it->name = cap_farm_name(trim_white_space(name));
  return save_registry(state.data_dir, registry);
}

Result<void> open_farm(AppState& state, std::uint32_t id) {
  Registry registry = load_registry(state.data_dir);
  const Farm* found = find_farm(registry, id);
  if (!found) return err_text(kFarmNotFound);
  const Farm farm = *found;
  bool already_open = false;
  {
    // A poisoned entry or connection is not open as it should be: opening again replaces both.
    auto current = state.current_farm.lock();
    // Opening the farm that is already open keeps its connection and only does the steps at the
    // end.
    already_open = current && **current && (**current)->id == id && !state.db.poisoned();
  }
  if (!already_open) {
    // A list entry naming a path outside the data folder is never opened.
    if (!is_bare_file_name(farm.file)) return err_text("invalid farm file name: " + farm.file);
    // From here a failure leaves no farm open, the previous one included.
    close_current_farm(state);
    if (auto usable = check_farm_file(state, farm); !usable) return usable;
    auto db = open_farm_db(state.data_dir / farm.file);
    if (!db) return std::unexpected(db.error());
    // Connection and entry are stored in one step, so a backup never sees one farm's
    // connection beside another farm's entry.
    auto held = state.db.lock();
    if (!held) return std::unexpected(held.error());
    // Taken while `db` is held, the same order as in a restore; nesting them the other way round
    // could deadlock.
    auto current = state.current_farm.lock();
    if (!current) return std::unexpected(current.error());
    assert(!**held && !**current);  // closed above; commands run one at a time
    **held = std::move(*db);
    **current = farm;
  }
  // The farm is open by now, so a failed save or daily backup does not turn the result into an
  // error.
  registry.last = id;
  (void)save_registry(state.data_dir, registry);
  (void)daily_backup_if_due(state);
  return {};
}

Result<std::vector<BackupEntry>> list_farm_backups(AppState& state, std::uint32_t id) {
  Registry registry = load_registry(state.data_dir);
  const Farm* farm = find_farm(registry, id);
  if (!farm) return err_text(kFarmNotFound);
  return list_farm_file_backups(state, farm->file);
}

Result<std::string> restore_farm_backup(AppState& state, std::uint32_t id, std::string_view path) {
  Registry registry = load_registry(state.data_dir);
  const Farm* found = find_farm(registry, id);
  if (!found) return err_text(kFarmNotFound);
  // The name comes from the registry on disk and is joined to the data folder, so one with a path
  // in it is refused first.
  if (!is_bare_file_name(found->file)) return err_text("invalid farm file name: " + found->file);
  return restore_farm_file_backup(state, found->file, path);
}

// The table has static storage, so the span stays valid for the whole run.
std::span<const Command> farm_commands() { return kCommands; }

}  // namespace harvel
