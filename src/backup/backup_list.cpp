#include "backup/backup_list.h"

#include <algorithm>
#include <optional>

#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "lib/farm_file.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

void list_folder(const fs::path& folder, std::string_view prefix, const char* location,
                 std::vector<BackupEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::string name = file_name_text(it->path());
    if (!is_backup_name(name, prefix)) continue;
    std::error_code size_ec;
    std::uint64_t size = it->file_size(size_ec);
    if (size_ec) continue;  // not a regular file, or gone since the listing
    out.push_back(BackupEntry{name, path_text(it->path()), it->path(), size, location});
  }
}

}  // namespace

nlohmann::ordered_json BackupEntry::to_json() const {
  nlohmann::ordered_json j;
  j["name"] = name;
  j["path"] = path;
  j["size"] = size;
  j["location"] = location;
  return j;
}

std::vector<BackupEntry> list_backups_of(AppState& state, std::string_view prefix) {
  std::vector<BackupEntry> out;
  list_folder(state.backup_dir, prefix, "internal", out);
  if (auto external = load_backup_settings(state.settings_path))
    list_folder(fs::path(*external), prefix, "external", out);
  std::stable_sort(out.begin(), out.end(), [](const BackupEntry& a, const BackupEntry& b) { return a.name > b.name; });
  return out;
}

Result<std::vector<BackupEntry>> list_backups(AppState& state) {
  auto prefix = backup_prefix(state);
  if (!prefix) return std::unexpected(prefix.error());
  return list_backups_of(state, *prefix);
}

bool has_farm_backup(AppState& state, std::string_view farm_file) {
  for (const auto& e : list_backups_of(state, prefix_for_file(farm_file))) {
    auto kind = inspect_farm_file(e.file);
    if (kind && *kind == FarmFileKind::farm) return true;
  }
  return false;
}

}  // namespace harvel
