/*
 * Finds the backup files of a farm by file name and describes them as entries for the user to
 * restore from. list_folder collects the matches of one folder, and list_backups_of merges the
 * internal and external ones into a sorted list that the other functions build on. Before entries
 * are offered for a restore, those without any table are dropped, which may mean opening small
 * files. Unreadable folders and files that vanish during the walk are skipped rather than
 * reported.
 */
#include "backup/backup_list.h"

#include <algorithm>
#include <optional>

#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "backup/db_copy.h"
#include "lib/farm_file.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

// A copy taken before the first migrations (no table at all) has nothing to restore.
// Only a file of a few pages can be one, so larger files are not opened.
bool holds_no_table(const fs::path& file, std::uint64_t size) {
  // SQLite treats a file of zero bytes as an empty database, so there is no need to open it.
  if (size == 0) return true;
  // 65536 bytes are 16 pages of SQLite's default 4096; a file of exactly that size is still
  // opened.
  if (size > 65536) return false;
  auto db = open_to_check(file);
  // A file that cannot be opened or inspected stays in the list; only one found to be empty is
  // left out.
  if (!db) return false;
  auto kind = inspect_farm_db(db->get());
  return kind && *kind == FarmFileKind::empty;
}

// The entries worth offering for a restore: those with at least one table.
std::vector<BackupEntry> offered(std::vector<BackupEntry> entries) {
  std::erase_if(entries, [](const BackupEntry& e) { return holds_no_table(e.file, e.size); });
  return entries;
}

void list_folder(const fs::path& folder, std::string_view prefix, const char* location,
                 std::vector<BackupEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::string name = file_name_text(it->path());
    if (!is_backup_name(name, prefix)) continue;
    // Has its own error code, so trouble with one file skips that file and not the rest of the
    // folder.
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
  // Stable, so equal names keep the order they were added in: internal first, then external.
  std::stable_sort(out.begin(), out.end(), [](const BackupEntry& a, const BackupEntry& b) { return a.name > b.name; });
  return out;
}

std::vector<BackupEntry> list_farm_file_backups(AppState& state, std::string_view farm_file) {
  const std::string stem = std::string(farm_file) + ".bad";
  std::vector<std::pair<fs::file_time_type, BackupEntry>> aside;
  std::error_code ec;
  fs::directory_iterator it(state.data_dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = file_name_text(it->path());
    if (!name.starts_with(stem)) continue;
    std::string_view rest = std::string_view(name).substr(stem.size());
    // Accepts nothing after the stem, or a dot and at least one digit. For "a.db" that takes
    // "a.db.bad" and "a.db.bad.12", but not "a.db.bad.", "a.db.bad.x" or "a.db.bad1".
    if (!rest.empty() && !(rest.size() > 1 && rest[0] == '.' &&
                           rest.find_first_not_of("0123456789", 1) == std::string_view::npos))
      continue;
    std::error_code size_ec, time_ec;
    if (!it->is_regular_file(size_ec)) continue;
    std::uint64_t size = it->file_size(size_ec);
    auto when = it->last_write_time(time_ec);
    if (size_ec || time_ec) continue;
    aside.push_back({when, BackupEntry{name, path_text(it->path()), it->path(), size, "aside"}});
  }
  // Sorted by write time because names would mislead: as text, ".bad.10" comes before ".bad.2".
  std::stable_sort(aside.begin(), aside.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<BackupEntry> out;
  for (auto& [when, entry] : aside) out.push_back(std::move(entry));
  // Appended after the sort, so the copies kept aside lead the list whatever the age of the
  // backups.
  for (auto& entry : list_backups_of(state, prefix_for_file(farm_file))) out.push_back(std::move(entry));
  return offered(std::move(out));
}

Result<std::vector<BackupEntry>> list_backups(AppState& state) {
  auto prefix = backup_prefix(state);
  // Without a prefix there is no farm to list for, so the error goes to the caller instead of an
  // empty list.
  if (!prefix) return std::unexpected(prefix.error());
  return offered(list_backups_of(state, *prefix));
}

bool has_farm_backup(AppState& state, std::string_view farm_file) {
  // Goes through the unfiltered list, since each file is inspected here anyway, and stops at the
  // first farm database. Copies kept aside do not count, nor does a file that cannot be inspected.
  for (const auto& e : list_backups_of(state, prefix_for_file(farm_file))) {
    auto kind = inspect_farm_file(e.file);
    if (kind && *kind == FarmFileKind::farm) return true;
  }
  return false;
}

}  // namespace harvel
