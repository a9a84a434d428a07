#include "sync/sync_document.h"

#include <ctime>
#include <unordered_map>
#include <vector>

#include "sync/gzip.h"
#include "sync/stmt_cache.h"
#include "sync/sync_tables.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

using nlohmann::json;
using IdMap = std::unordered_map<std::int64_t, std::string>;

// The text of the setting `key`, or none when there is no row (or its value is NULL).
Result<std::optional<std::string>> read_setting_text(StmtCache& sql, const char* key) {
  SqlValue param = std::string(key);
  auto st = sql.bind("SELECT value FROM settings WHERE key = ?", {&param, 1});
  if (!st) return std::unexpected(st.error());
  auto row = sql.step(*st);
  if (!row) return std::unexpected(row.error());
  std::optional<std::string> out;
  if (*row && sqlite3_column_type(*st, 0) != SQLITE_NULL)
    out = reinterpret_cast<const char*>(sqlite3_column_text(*st, 0));
  sqlite3_reset(*st);
  return out;
}

Result<std::string> farm_identity(StmtCache& sql) {
  auto id = read_setting_text(sql, "syncFarmId");
  if (!id) return std::unexpected(id.error());
  if (*id) return **id;
  auto st = sql.bind("SELECT lower(hex(randomblob(12)))");
  if (!st) return std::unexpected(st.error());
  auto row = sql.step(*st);
  if (!row) return std::unexpected(row.error());
  std::string fresh = reinterpret_cast<const char*>(sqlite3_column_text(*st, 0));
  sqlite3_reset(*st);
  SqlValue param = fresh;
  // A row whose value is NULL counts as missing: it takes the new identity.
  auto ins = sql.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', ?1) "
                     "ON CONFLICT(key) DO UPDATE SET value = ?1",
                     {&param, 1});
  if (!ins) return std::unexpected(ins.error());
  return fresh;
}

// A uid column read as text; anything else is an error, as it cannot identify a row.
Result<std::string> uid_text(sqlite3_stmt* st, int col, std::string_view table) {
  if (sqlite3_column_type(st, col) != SQLITE_TEXT)
    return err_text("Invalid column type at index: " + std::to_string(col) + ", name: uid, table: " +
                    std::string(table));
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
}

Result<IdMap> id_map(StmtCache& sql, std::string_view table) {
  IdMap out;
  auto done = sql.each_row("SELECT id, uid FROM " + std::string(table), [&](sqlite3_stmt* st) -> Result<void> {
    auto uid = uid_text(st, 1, table);
    if (!uid) return std::unexpected(uid.error());
    out.emplace(sqlite3_column_int64(st, 0), std::move(*uid));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

Result<std::vector<std::string>> column_names(StmtCache& sql, std::string_view table) {
  std::vector<std::string> out;
  auto done = sql.each_row("PRAGMA table_info(" + std::string(table) + ")", [&](sqlite3_stmt* st) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (name != "id") out.push_back(std::move(name));
  });
  if (!done) return std::unexpected(done.error());
  if (out.empty()) return err_text("no such table: " + std::string(table));
  return out;
}

json parent_uid(const std::unordered_map<std::string_view, IdMap>& maps, std::string_view parent,
                const json& value) {
  auto id = value.is_number_integer() ? std::optional<std::int64_t>(value.get<std::int64_t>()) : std::nullopt;
  if (!id) return nullptr;
  auto m = maps.find(parent);
  if (m == maps.end()) return nullptr;
  auto it = m->second.find(*id);
  return it == m->second.end() ? json(nullptr) : json(it->second);
}

Result<json> table_member(StmtCache& sql, const SyncedTable& table,
                          const std::unordered_map<std::string_view, IdMap>& maps) {
  auto cols = column_names(sql, table.name);
  if (!cols) return std::unexpected(cols.error());
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < cols->size(); ++i) select += (i ? ", " : "") + quote_ident((*cols)[i]);
  select += " FROM " + std::string(table.name);

  // What each column becomes: a plain value, a reference, or the source id.
  std::vector<const RefColumn*> ref_at(cols->size(), nullptr);
  int source_type_at = -1, source_id_at = -1;
  for (std::size_t i = 0; i < cols->size(); ++i) {
    for (const auto& r : table.refs)
      if (r.column == (*cols)[i]) ref_at[i] = &r;
    if ((*cols)[i] == "source_type") source_type_at = static_cast<int>(i);
    if ((*cols)[i] == "source_id") source_id_at = static_cast<int>(i);
  }

  json rows = json::array();
  const int n = static_cast<int>(cols->size());
  auto done = sql.each_row(select, [&](sqlite3_stmt* st) {
    json row = json::array();
    for (int c = 0; c < n; ++c) row.push_back(document_value(st, c));
    for (int c = 0; c < n; ++c) {
      auto& v = row[static_cast<std::size_t>(c)];
      if (ref_at[static_cast<std::size_t>(c)]) {
        v = parent_uid(maps, ref_at[static_cast<std::size_t>(c)]->parent, v);
      } else if (c == source_id_at) {
        std::optional<std::string_view> parent;
        if (source_type_at >= 0 && row[static_cast<std::size_t>(source_type_at)].is_string())
          parent = source_table_for(table.name, row[static_cast<std::size_t>(source_type_at)].get_ref<const std::string&>());
        v = parent ? parent_uid(maps, *parent, v) : json(nullptr);
      }
    }
    rows.push_back(std::move(row));
  });
  if (!done) return std::unexpected(done.error());
  return json{{"cols", *cols}, {"rows", std::move(rows)}};
}

Result<json> settings_array(StmtCache& sql) {
  json out = json::array();
  auto done = sql.each_row("SELECT key, value, mtime FROM settings", [&](sqlite3_stmt* st) {
    json key = document_value(st, 0);
    if (!key.is_string() || is_local_setting(key.get_ref<const std::string&>())) return;
    json mtime = sqlite3_column_type(st, 2) == SQLITE_NULL ? json(0) : document_value(st, 2);
    out.push_back(json::array({std::move(key), document_value(st, 1), std::move(mtime)}));
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

Result<json> tombstones_array(StmtCache& sql) {
  json out = json::array();
  auto done = sql.each_row("SELECT tbl, uid, mtime FROM sync_tombstones", [&](sqlite3_stmt* st) {
    out.push_back(json::array({document_value(st, 0), document_value(st, 1), document_value(st, 2)}));
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

// One value of a query that must answer a row.
Result<std::int64_t> single_int(StmtCache& sql, const std::string& query) {
  auto st = sql.bind(query);
  if (!st) return std::unexpected(st.error());
  auto row = sql.step(*st);
  if (!row) return std::unexpected(row.error());
  if (!*row) return err_text("Query returned no rows");
  std::int64_t v = sqlite3_column_int64(*st, 0);
  sqlite3_reset(*st);
  return v;
}

std::string local_time_text() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &parts);
  return buf;
}

}  // namespace

const char* host_device_kind() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

bool is_local_setting(std::string_view key) { return key.starts_with("sync") || key == "lambAlertsHidden"; }

Result<json> build_sync_document(sqlite3* db) {
  StmtCache sql(db);
  auto farm_id = farm_identity(sql);
  if (!farm_id) return std::unexpected(farm_id.error());

  std::unordered_map<std::string_view, IdMap> maps;
  for (const auto& t : synced_tables()) {
    if (t.name == "treatment_animals") continue;  // nothing refers to it
    auto m = id_map(sql, t.name);
    if (!m) return std::unexpected(m.error());
    maps.emplace(t.name, std::move(*m));
  }
  json tables = json::object();
  for (const auto& t : synced_tables()) {
    auto member = table_member(sql, t, maps);
    if (!member) return std::unexpected(member.error());
    tables[std::string(t.name)] = std::move(*member);
  }
  auto settings = settings_array(sql);
  if (!settings) return std::unexpected(settings.error());
  auto tombstones = tombstones_array(sql);
  if (!tombstones) return std::unexpected(tombstones.error());
  auto name = read_setting_text(sql, "farmName");
  if (!name) return std::unexpected(name.error());
  auto active = single_int(sql, "SELECT COUNT(*) FROM animals WHERE status='active'");
  if (!active) return std::unexpected(active.error());
  auto schema = single_int(sql, "SELECT version FROM schema_version");
  if (!schema) return std::unexpected(schema.error());

  json doc = json::object();
  doc["format"] = kSyncFormat;
  doc["formatVersion"] = 1;
  doc["schema"] = *schema;
  doc["farmId"] = *farm_id;
  doc["farmName"] = name->value_or("");
  doc["animals"] = *active;
  doc["device"] = host_device_kind();
  doc["exportedAt"] = local_time_text();
  doc["settings"] = std::move(*settings);
  doc["tombstones"] = std::move(*tombstones);
  doc["tables"] = std::move(tables);
  return doc;
}

Result<std::string> gzip_sync_document(const json& document) {
  std::string text;
  try {
    text = document.dump();
  } catch (const json::exception& e) {
    return err_text(e.what());
  }
  return gzip_bytes(text);
}

std::string kib_text(std::size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

}  // namespace harvel
