#include "farms/farm_commands.h"

#include <algorithm>
#include <limits>

#include "backup/create_backup.h"
#include "farms/current_farm.h"
#include "farms/farm_names.h"
#include "farms/registry.h"
#include "lib/args.h"
#include "lib/sql_bridge.h"

namespace harvel {
namespace {

const Farm* find_farm(const Registry& registry, std::uint32_t id) {
  for (const auto& f : registry.farms)
    if (f.id == id) return &f;
  return nullptr;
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
  close_current_farm(state);
  return Reply::json_text("null");
}

constexpr Command kCommands[] = {
    {"list_farms", cmd_list_farms},
    {"add_farm", cmd_add_farm},
    {"rename_farm", cmd_rename_farm},
    {"open_farm", cmd_open_farm},
    {"close_farm", cmd_close_farm},
};

}  // namespace

Result<std::vector<FarmInfo>> list_farms(AppState& state) {
  Registry registry = load_registry(state.data_dir);
  std::optional<std::uint32_t> open_id;
  {
    auto farm = state.current_farm.lock();
    if (!farm) return std::unexpected(farm.error());
    if (**farm) open_id = (**farm)->id;
  }
  std::vector<FarmInfo> out;
  out.reserve(registry.farms.size());
  for (const auto& f : registry.farms) {
    FarmInfo info = read_farm_info(state.data_dir, f);
    info.current = open_id == f.id;
    info.last = registry.last == f.id;
    out.push_back(std::move(info));
  }
  return out;
}

Result<std::uint32_t> add_farm(AppState& state, std::string_view name) {
  Registry registry = load_registry(state.data_dir);
  std::uint32_t id = 1;
  if (!registry.farms.empty()) {
    auto top = std::max_element(registry.farms.begin(), registry.farms.end(),
                                [](const Farm& a, const Farm& b) { return a.id < b.id; })->id;
    if (top == std::numeric_limits<std::uint32_t>::max()) return err_text(kNoFreeFarmId);
    id = top + 1;
  }
  registry.farms.push_back(Farm{id, trim_white_space(name), next_farm_file(state.data_dir, id)});
  if (auto saved = save_registry(state.data_dir, registry); !saved) return std::unexpected(saved.error());
  return id;
}

Result<void> rename_farm(AppState& state, std::uint32_t id, std::string_view name) {
  Registry registry = load_registry(state.data_dir);
  auto it = std::find_if(registry.farms.begin(), registry.farms.end(), [&](const Farm& f) { return f.id == id; });
  if (it == registry.farms.end()) return err_text(kFarmNotFound);
  it->name = trim_white_space(name);
  return save_registry(state.data_dir, registry);
}

Result<void> open_farm(AppState& state, std::uint32_t id) {
  Registry registry = load_registry(state.data_dir);
  const Farm* found = find_farm(registry, id);
  if (!found) return err_text(kFarmNotFound);
  const Farm farm = *found;
  bool already_open = false;
  {
    auto current = state.current_farm.lock();
    if (!current) return std::unexpected(current.error());
    already_open = **current && (**current)->id == id;
  }
  if (!already_open) {
    // A list entry naming a path outside the data folder is never opened.
    if (!is_bare_file_name(farm.file)) return err_text("invalid farm file name: " + farm.file);
    close_current_farm(state);
    auto db = open_farm_db(state.data_dir / farm.file);
    if (!db) return std::unexpected(db.error());
    // Connection and entry are stored in one step, so a backup never sees one farm's
    // connection beside another farm's entry.
    auto held = state.db.lock();
    if (!held) return std::unexpected(held.error());
    auto current = state.current_farm.lock();
    if (!current) return std::unexpected(current.error());
    **held = std::move(*db);
    **current = farm;
  }
  registry.last = id;
  (void)save_registry(state.data_dir, registry);
  (void)daily_backup_if_due(state);
  return {};
}

std::span<const Command> farm_commands() { return kCommands; }

}  // namespace harvel
