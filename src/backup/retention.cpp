#include "backup/retention.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_names.h"
#include "backup/db_copy.h"
#include "lib/files.h"
#include "lib/sqlite.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

// True for a temporary copy of `prefix` or one of its companions, left by a crash.
bool is_leftover(const std::string& name, std::string_view prefix) {
  auto cut = name.rfind(".db.tmp");
  if (cut == std::string::npos || !is_backup_name(name.substr(0, cut + 3), prefix)) return false;
  std::string_view rest = std::string_view(name).substr(cut + 7);
  // "-XXXXXX": an external copy's temporary name of its own.
  bool unique = rest.size() == 7 && rest[0] == '-' &&
                std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  return rest.empty() || unique || rest == "-journal" || rest == "-wal" || rest == "-shm";
}

bool is_protected(const fs::path& p, std::span<const fs::path> protect) {
  for (const auto& q : protect) {
    if (p == q) return true;
    std::error_code ec;
    if (fs::equivalent(p, q, ec) && !ec) return true;
  }
  return false;
}

// What retention needs to know of a backup file: the farm it holds and whether it holds data.
struct BackupFacts {
  std::optional<std::string> farm_id;  // its `syncFarmId`, none when it has none or cannot be read
  bool holds_rows = false;             // a row in a synced table (the audit log aside)
};

BackupFacts facts_of(const fs::path& file) {
  BackupFacts out;
  auto db = open_to_check(file);
  if (!db) return out;
  if (auto st = prepare(db->get(), "SELECT value FROM settings WHERE key = 'syncFarmId'");
      st && *st && sqlite3_step(st->get()) == SQLITE_ROW) {
    if (auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0))) out.farm_id = text;
  }
  // The synced tables are those with a `uid`; sync bookkeeping and the audit log hold no farm data.
  std::vector<std::string> tables;
  if (auto st = prepare(db->get(), "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' "
                                   "AND m.name NOT LIKE 'sync\\_%' ESCAPE '\\' AND m.name <> 'audit_log' "
                                   "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'uid')");
      st && *st) {
    while (sqlite3_step(st->get()) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0)));
  }
  for (const auto& t : tables) {
    auto any = query_int(db->get(), "SELECT EXISTS (SELECT 1 FROM \"" + t + "\")");
    if (any && *any) return out.holds_rows = true, out;
  }
  return out;
}

}  // namespace

void remove_backup_leftovers(const fs::path& folder, std::string_view prefix, std::span<const fs::path> protect) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  std::vector<fs::path> leftovers;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    if (is_leftover(file_name_text(it->path()), prefix) && !is_protected(it->path(), protect))
      leftovers.push_back(it->path());
  for (const auto& p : leftovers) fs::remove(p, ec);
}

void prune_backups(const fs::path& folder, std::string_view prefix, std::span<const fs::path> protect,
                   const fs::path& made) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::path> kept;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_backup_name(file_name_text(it->path()), prefix)) kept.push_back(it->path());
  }
  remove_backup_leftovers(folder, prefix, protect);
  if (kept.size() <= kBackupsKept) return;
  std::sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  std::vector<BackupFacts> facts;
  for (const auto& p : kept) facts.push_back(facts_of(p));
  // The farm being backed up is the one of the backup just made, else of the newest.
  std::optional<std::string> farm_id = facts.back().farm_id;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!made.empty() && kept[i] == made) farm_id = facts[i].farm_id;
  // Only backups of this farm count: another farm's (another identity) is never removed here.
  std::vector<std::size_t> same;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!facts[i].farm_id || facts[i].farm_id == farm_id) same.push_back(i);
  if (same.size() <= kBackupsKept) return;
  const std::size_t taken_off = same.size() - kBackupsKept;
  // While the backups that stay hold no data, the newest one that does stays too.
  std::optional<std::size_t> spared;
  bool staying_hold_rows = false;
  for (std::size_t k = taken_off; k < same.size(); ++k) staying_hold_rows |= facts[same[k]].holds_rows;
  if (!staying_hold_rows)
    for (std::size_t k = taken_off; k-- > 0;)
      if (facts[same[k]].holds_rows) {
        spared = same[k];
        break;
      }
  for (std::size_t k = 0; k < taken_off; ++k) {
    const std::size_t i = same[k];
    if (i != spared && !is_protected(kept[i], protect)) remove_file_free_later(kept[i], ec);
  }
}

}  // namespace harvel
