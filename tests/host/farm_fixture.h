// Farm files for host tests: the schema the front end's migrations build, and
// an open farm in a fresh data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "farms/farm_commands.h"
#include "lib/files.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"
#include "lib/startup.h"
#include "test_support.h"

namespace harvel::test {

inline const std::string& farm_schema() {
  static const std::string text = *read_file(std::filesystem::path(HARVEL_SOURCE_DIR) / "tests/fixtures/farm-schema.sql");
  return text;
}

// A farm database at `path` with the full schema, closed again.
inline void make_farm_file(const std::filesystem::path& path, const std::string& extra_sql = "") {
  auto db = open_farm_db(path);
  ASSERT_TRUE(db) << db.error();
  auto schema = exec_script(db->get(), farm_schema().c_str());
  ASSERT_TRUE(schema) << schema.error();
  if (!extra_sql.empty()) {
    auto extra = exec_script(db->get(), extra_sql.c_str());
    ASSERT_TRUE(extra) << extra.error();
  }
}

// Runs SQL on the open farm's connection.
inline void exec_open(AppState& state, const std::string& sql) {
  auto db = state.db.lock();
  ASSERT_TRUE(db && **db);
  auto r = exec_script((*db)->get(), sql.c_str());
  ASSERT_TRUE(r) << r.error();
}

// One text value from a database file, opened read-only.
inline std::string query_text(const std::filesystem::path& file, const std::string& sql) {
  auto db = open_db(file.string(), SQLITE_OPEN_READONLY);
  if (!db) return "<" + db.error() + ">";
  auto st = prepare(db->get(), sql);
  if (!st || !*st || sqlite3_step(st->get()) != SQLITE_ROW) return "<no row>";
  auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0));
  return t ? t : "<null>";
}

inline std::string query_open(AppState& state, const std::string& sql) {
  auto db = state.db.lock();
  if (!db || !**db) return "<not open>";
  auto st = prepare((*db)->get(), sql);
  if (!st || !*st || sqlite3_step(st->get()) != SQLITE_ROW) return "<no row>";
  auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0));
  return t ? t : "<null>";
}

// A data folder with farm 1 (morva.db, full schema) added and open.
class OpenFarm : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = create_app_state(tmp_.path());
    ASSERT_TRUE(s) << s.error();
    state_ = *s;
    auto id = add_farm(*state_, "Test farm");
    ASSERT_TRUE(id) << id.error();
    make_farm_file(tmp_ / "morva.db", "INSERT INTO settings (key, value) VALUES ('marker', 'old');");
    auto opened = open_farm(*state_, *id);
    ASSERT_TRUE(opened) << opened.error();
    // Start each test from an empty backups folder (opening made the day's backup).
    std::filesystem::remove_all(state_->backup_dir);
    std::filesystem::create_directory(state_->backup_dir);
  }
  std::filesystem::path backups() const { return state_->backup_dir; }

  TempDir tmp_;
  std::shared_ptr<AppState> state_;
};

}  // namespace harvel::test
