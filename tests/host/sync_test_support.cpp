/*
 * Opens farm databases for the sync tests, runs SQL on them and turns their contents into JSON
 * that two copies can be compared by. SQL errors become test failures through GoogleTest, so
 * callers get plain values rather than results to unpack. The dump is built on the same query
 * helper the tests call, and replaces what is local to one database, such as row ids and current
 * times, with values that match across copies.
 */
#include "sync_test_support.h"

#include <fstream>
#include <sstream>

#include "lib/sql_bridge.h"
#include "app/startup.h"
#include "sync/sync_tables.h"

namespace harvel::test {
namespace {

using nlohmann::json;

// Times are in milliseconds: a stamp of 1700000000000 becomes "now", while a small hand-set mtime
// such as 1000 stays and is still compared exactly.
json clock_free(const json& v) {
  if (v.is_number_integer() && v.get<std::int64_t>() > 1'000'000'000'000) return "now";
  return v;
}

}  // namespace

std::filesystem::path fixtures_dir() { return HARVEL_FIXTURES_DIR; }

DbHandle make_farm_db(const std::filesystem::path& path) {
  auto db = open_farm_db(path);
  EXPECT_TRUE(db) << db.error();
  auto r = exec_script(db->get(), farm_schema().c_str());
  EXPECT_TRUE(r) << r.error();
  return std::move(*db);
}

// ASSERT_TRUE leaves only this function, so the caller carries on after a failed script.
void exec_sql(sqlite3* db, const std::string& sql) {
  auto r = exec_script(db, sql.c_str());
  ASSERT_TRUE(r) << r.error() << "\n" << sql;
}

// A failed query also returns an empty array, so the caller sees no rows besides the recorded
// failure.
json query(sqlite3* db, const std::string& sql) {
  auto r = select_rows(db, sql, json::array());
  EXPECT_TRUE(r) << r.error() << "\n" << sql;
  return r ? *r : json::array();
}

// Returns -1 on failure, so that an expected count of 0 cannot match by accident.
std::int64_t count(sqlite3* db, const std::string& sql) {
  auto r = query_int(db, sql);
  EXPECT_TRUE(r) << r.error();
  return r ? *r : -1;
}

json canonical_dump(sqlite3* db, bool skip_last_audit) {
  json out = json::object();
  json settings = json::array();
  for (auto& r : query(db, "SELECT key, value, mtime FROM settings ORDER BY key"))
    settings.push_back({r["key"], r["value"], clock_free(r["mtime"])});
  out["settings"] = settings;
  json tables = json::object();
  for (const auto& t : synced_tables()) {
    std::string name(t.name);
    // The last row goes by rowid, not by the uid order of the dump: of rowids 1, 2 and 3, the
    // first two stay.
    std::string where = skip_last_audit && name == "audit_log" ? " WHERE rowid < (SELECT MAX(rowid) FROM audit_log)" : "";
    json rows = json::array();
    for (auto& r : query(db, "SELECT * FROM " + name + where + " ORDER BY uid")) {
      json row = json::object();
      for (auto& [col, v] : r.items()) {
        if (col == "id" || col == "created_at" || col == "updated_at" || col == "ts") continue;
        json value = v;
        std::optional<std::string_view> parent;
        for (const auto& ref : t.refs)
          if (ref.column == col) parent = ref.parent;
        // The parent table of source_id varies by row and is named by source_type; without a type,
        // a set id cannot be resolved and is marked.
        if (col == "source_id" && r["source_type"].is_string())
          parent = source_table_for(t.name, r["source_type"].get<std::string>());
        else if (col == "source_id")
          value = v.is_null() ? json(nullptr) : json("?unlinked");
        // The same parent may be id 3 in one copy and 7 in another, so its uid stands in; a
        // dangling reference shows as "?missing".
        if (parent && v.is_number_integer()) {
          auto p = query(db, "SELECT uid FROM " + std::string(*parent) + " WHERE id = " + std::to_string(v.get<std::int64_t>()));
          value = p.empty() ? json("?missing") : p[0]["uid"];
        }
        row[col] = col == "mtime" ? clock_free(value) : value;
      }
      rows.push_back(row);
    }
    if (!rows.empty()) tables[name] = rows;
  }
  out["tables"] = tables;
  json tombs = json::array();
  for (auto& r : query(db, "SELECT tbl, uid, mtime FROM sync_tombstones ORDER BY tbl, uid"))
    tombs.push_back({r["tbl"], r["uid"], clock_free(r["mtime"])});
  out["tombstones"] = tombs;
  json alias = json::array();
  for (auto& r : query(db, "SELECT tbl, other_uid, local_uid FROM sync_alias ORDER BY tbl, other_uid"))
    alias.push_back({r["tbl"], r["other_uid"], r["local_uid"]});
  out["alias"] = alias;
  return out;
}

std::string dump_text(const json& dump) {
  std::string out = "{\n";
  bool first_member = true;
  for (auto& [key, value] : dump.items()) {
    out += first_member ? "" : ",\n";
    first_member = false;
    out += "\"" + key + "\": ";
    if (value.is_object()) {
      out += "{";
      bool first = true;
      for (auto& [name, rows] : value.items()) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "  \"" + name + "\": [";
        for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? ",\n    " : "\n    ") + rows[i].dump();
        out += "\n  ]";
      }
      out += first ? "}" : "\n}";
    } else {
      out += "[";
      for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ",\n  " : "\n  ") + value[i].dump();
      out += value.empty() ? "]" : "\n]";
    }
  }
  return out + "\n}\n";
}

std::string check_farm(sqlite3* db) {
  auto integrity = query(db, "PRAGMA integrity_check");
  if (integrity.size() != 1 || integrity[0]["integrity_check"] != "ok") return "integrity: " + integrity.dump();
  auto fk = query(db, "PRAGMA foreign_key_check");
  if (!fk.empty()) return "foreign keys: " + fk.dump();
  return "ok";
}

}  // namespace harvel::test
