#include "sync/sync_document.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lib/sql_values.h"
#include "lib/utf8.h"
#include "sync/stmt_cache.h"
#include "sync/sync_tables.h"
#include "sync/sync_values.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

using nlohmann::json;
using IdMap = std::unordered_map<std::int64_t, std::string>;

// The text of the setting `key`, or none when there is no row (or its value is NULL).
Result<std::optional<std::string>> read_setting_text(StmtCache& sql, const char* key) {
  SqlValue param = std::string(key);
  auto st = sql.bind("SELECT value FROM main.settings WHERE key = ?", {&param, 1});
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
  // One that is no farm identity (an older file restored) is replaced as a missing one is: every reader refuses it.
  if (*id && is_farm_identity(**id)) return **id;
  auto st = sql.bind("SELECT lower(hex(randomblob(12)))");
  if (!st) return std::unexpected(st.error());
  auto row = sql.step(*st);
  if (!row) return std::unexpected(row.error());
  std::string fresh = reinterpret_cast<const char*>(sqlite3_column_text(*st, 0));
  sqlite3_reset(*st);
  SqlValue param = fresh;
  // A row whose value is NULL counts as missing: it takes the new identity.
  auto ins = sql.run("INSERT INTO main.settings (key, value) VALUES ('syncFarmId', ?1) "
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
  auto done = sql.each_row("SELECT id, uid FROM main." + std::string(table), [&](sqlite3_stmt* st) -> Result<void> {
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
  auto done = sql.each_row("PRAGMA main.table_info(" + std::string(table) + ")", [&](sqlite3_stmt* st) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (name != "id") out.push_back(std::move(name));
  });
  if (!done) return std::unexpected(done.error());
  if (out.empty()) return err_text("no such table: " + std::string(table));
  return out;
}

// `text` as a JSON string as the JSON writer dumps it: text that is not UTF-8
// fails with the writer's own error.
Result<void> append_text(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) {
    append_json_string(out, text);
    return {};
  }
  try {
    out += json(std::string(text)).dump();
  } catch (const json::exception& e) {
    return err_text(e.what());
  }
  return {};
}

// A column's value as the document carries it: a BLOB travels as its text.
void append_value(std::string& out, sqlite3_stmt* st, int col) {
  if (sqlite3_column_type(st, col) == SQLITE_BLOB) {
    auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, col));
    auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, col));
    append_json_string(out, utf8_lossy(std::string_view(bytes ? bytes : "", n)));
    return;
  }
  append_column_json(out, st, col);
}

// The uid of the parent row a local id names, or null: only an INTEGER names a row.
Result<void> append_parent_uid(std::string& out, const std::unordered_map<std::string_view, IdMap>& maps,
                               std::string_view parent, sqlite3_stmt* st, int col) {
  auto m = maps.find(parent);
  if (sqlite3_column_type(st, col) == SQLITE_INTEGER && m != maps.end()) {
    auto it = m->second.find(sqlite3_column_int64(st, col));
    if (it != m->second.end()) return append_text(out, it->second);
  }
  out += "null";
  return {};
}

// The text a source_type column holds, as the document would carry it; none for any other value.
std::optional<std::string> text_value(sqlite3_stmt* st, int col) {
  int type = sqlite3_column_type(st, col);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return std::nullopt;
  json v = document_value(st, col);
  return v.get<std::string>();
}

// `{"cols":[...],"rows":[[...],...]}` of one table, references written as their parents' uids.
Result<void> append_table_member(std::string& out, StmtCache& sql, const SyncedTable& table,
                                 const std::unordered_map<std::string_view, IdMap>& maps) {
  auto cols = column_names(sql, table.name);
  if (!cols) return std::unexpected(cols.error());
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < cols->size(); ++i) select += (i ? ", " : "") + quote_ident((*cols)[i]);
  select += " FROM main." + std::string(table.name);

  // What each column becomes: a plain value, a reference, or the source id.
  std::vector<const RefColumn*> ref_at(cols->size(), nullptr);
  int source_type_at = -1, source_id_at = -1;
  for (std::size_t i = 0; i < cols->size(); ++i) {
    for (const auto& r : table.refs)
      if (r.column == (*cols)[i]) ref_at[i] = &r;
    if ((*cols)[i] == "source_type") source_type_at = static_cast<int>(i);
    if ((*cols)[i] == "source_id") source_id_at = static_cast<int>(i);
  }

  out += "{\"cols\":[";
  for (std::size_t i = 0; i < cols->size(); ++i) {
    if (i) out += ',';
    if (auto r = append_text(out, (*cols)[i]); !r) return r;
  }
  out += "],\"rows\":[";
  const int n = static_cast<int>(cols->size());
  bool first = true;
  auto done = sql.each_row(select, [&](sqlite3_stmt* st) -> Result<void> {
    out += first ? "[" : ",[";
    first = false;
    for (int c = 0; c < n; ++c) {
      if (c) out += ',';
      Result<void> r;
      if (const RefColumn* ref = ref_at[static_cast<std::size_t>(c)]) {
        r = append_parent_uid(out, maps, ref->parent, st, c);
      } else if (c == source_id_at) {
        std::optional<std::string_view> parent;
        auto type = source_type_at >= 0 ? text_value(st, source_type_at) : std::nullopt;
        if (type) parent = source_table_for(table.name, *type);
        if (parent) r = append_parent_uid(out, maps, *parent, st, c);
        else out += "null";
      } else {
        append_value(out, st, c);
      }
      if (!r) return r;
    }
    out += ']';
    return {};
  });
  if (!done) return std::unexpected(done.error());
  out += "]}";
  return {};
}

// `[[key, value, mtime], ...]` of the settings that travel; a NULL mtime travels as 0.
Result<void> append_settings(std::string& out, StmtCache& sql) {
  out += '[';
  bool first = true;
  auto done = sql.each_row("SELECT key, value, mtime FROM main.settings", [&](sqlite3_stmt* st) {
    auto key = text_value(st, 0);
    if (!key || is_local_setting(*key)) return;
    out += first ? "[" : ",[";
    first = false;
    append_value(out, st, 0);
    out += ',';
    append_value(out, st, 1);
    out += ',';
    if (sqlite3_column_type(st, 2) == SQLITE_NULL) out += '0';
    else append_value(out, st, 2);
    out += ']';
  });
  if (!done) return std::unexpected(done.error());
  out += ']';
  return {};
}

Result<void> append_tombstones(std::string& out, StmtCache& sql) {
  out += '[';
  bool first = true;
  auto done = sql.each_row("SELECT tbl, uid, mtime FROM main.sync_tombstones", [&](sqlite3_stmt* st) {
    out += first ? "[" : ",[";
    first = false;
    for (int c = 0; c < 3; ++c) {
      if (c) out += ',';
      append_value(out, st, c);
    }
    out += ']';
  });
  if (!done) return std::unexpected(done.error());
  out += ']';
  return {};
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

Result<std::string> sync_document_text(sqlite3* db, std::string_view device) {
  // Every name in `main`: a temporary table or view of the same name is no part of the farm.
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
  auto name = read_setting_text(sql, "farmName");
  if (!name) return std::unexpected(name.error());
  auto active = single_int(sql, "SELECT COUNT(*) FROM main.animals WHERE status='active'");
  if (!active) return std::unexpected(active.error());
  auto schema = single_int(sql, "SELECT version FROM main.schema_version");
  if (!schema) return std::unexpected(schema.error());

  // Members in byte order of their keys, as the JSON writer orders an object.
  std::string out;
  out += "{\"animals\":" + std::to_string(*active);
  out += ",\"device\":";
  append_json_string(out, device);
  out += ",\"exportedAt\":";
  append_json_string(out, local_time_text());
  out += ",\"farmId\":";
  if (auto r = append_text(out, *farm_id); !r) return std::unexpected(r.error());
  out += ",\"farmName\":";
  if (auto r = append_text(out, name->value_or("")); !r) return std::unexpected(r.error());
  out += ",\"format\":";
  append_json_string(out, kSyncFormat);
  out += ",\"formatVersion\":1,\"schema\":" + std::to_string(*schema);
  out += ",\"settings\":";
  if (auto r = append_settings(out, sql); !r) return std::unexpected(r.error());
  out += ",\"tables\":{";
  std::vector<const SyncedTable*> tables;
  for (const auto& t : synced_tables()) tables.push_back(&t);
  std::sort(tables.begin(), tables.end(), [](const SyncedTable* a, const SyncedTable* b) { return a->name < b->name; });
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i) out += ',';
    if (auto r = append_text(out, tables[i]->name); !r) return std::unexpected(r.error());
    out += ':';
    if (auto r = append_table_member(out, sql, *tables[i], maps); !r) return std::unexpected(r.error());
  }
  out += "},\"tombstones\":";
  if (auto r = append_tombstones(out, sql); !r) return std::unexpected(r.error());
  out += '}';
  return out;
}

Result<json> build_sync_document(sqlite3* db) {
  auto text = sync_document_text(db);
  if (!text) return std::unexpected(text.error());
  return json::parse(*text);
}

std::string kib_text(std::size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

}  // namespace harvel
