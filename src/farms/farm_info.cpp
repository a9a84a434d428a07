#include "farms/farm_info.h"

#include "farms/farm_names.h"
#include "lib/sqlite.h"
#include "lib/time_bound.h"
#include "lib/utf8.h"

namespace harvel {
namespace {

std::optional<std::string> farm_name_setting(sqlite3* db) {
  auto st = prepare(db, "SELECT value FROM settings WHERE key='farmName'");
  if (!st || !*st || sqlite3_step(st->get()) != SQLITE_ROW) return std::nullopt;
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0));
  if (!text) return std::nullopt;
  return utf8_lossy(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(st->get(), 0))));
}

std::int64_t count_or_zero(sqlite3* db, const char* sql) {
  auto n = query_int(db, sql);
  return n ? *n : 0;
}

}  // namespace

nlohmann::ordered_json FarmInfo::to_json() const {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["name"] = name;
  j["file"] = file;
  j["animals"] = animals;
  j["ewes"] = ewes;
  j["current"] = current;
  j["last"] = last;
  return j;
}

FarmInfo read_farm_info(const std::filesystem::path& data_dir, const Farm& farm) {
  FarmInfo info{farm.id, farm.name, farm.file};
  if (!is_bare_file_name(farm.file)) return info;
  // Opened for writing (never created) and used for reading only: closing the last
  // connection to a farm in WAL mode then removes its -wal and -shm, which a read-only one leaves behind.
  auto db = open_db((data_dir / farm.file).string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!db) return info;
  sqlite3_busy_timeout(db->get(), 5000);
  // A farm file from elsewhere may hold a view in a table's place that never ends.
  TimeBound bound(db->get(), Work::statement);
  if (auto stored = farm_name_setting(db->get()); stored && !trim_white_space(*stored).empty()) info.name = cap_farm_name(*stored);
  info.animals = count_or_zero(db->get(), "SELECT COUNT(*) FROM animals WHERE status='active'");
  info.ewes = count_or_zero(db->get(), kCountedEwesSql);
  return info;
}

}  // namespace harvel
