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
#include "app/startup.h"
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

// A data folder with farm 1 (morva.db, full schema, then `seed_sql`) added and
// opened through open_farm; the backups folder is emptied afterwards (opening
// made the day's backup). A plain value, so a test may hold several.
class FarmFolder {
 public:
  explicit FarmFolder(const std::string& seed_sql = "") { open(seed_sql); }

  sqlite3* db() { return (**state->db.lock()).get(); }
  void exec(const std::string& sql) { exec_open(*state, sql); }
  Reply call(std::string name, const nlohmann::json& args = nlohmann::json::object()) {
    return test::call(*state, std::move(name), args);
  }

  TempDir dir;
  std::shared_ptr<AppState> state;

 private:
  void open(const std::string& seed_sql) {
    auto s = create_app_state(dir.path());
    ASSERT_TRUE(s) << s.error();
    state = *s;
    auto id = add_farm(*state, "Test farm");
    ASSERT_TRUE(id) << id.error();
    make_farm_file(dir / "morva.db", seed_sql);
    auto opened = open_farm(*state, *id);
    ASSERT_TRUE(opened) << opened.error();
    std::filesystem::remove_all(state->backup_dir);
    std::filesystem::create_directory(state->backup_dir);
  }
};

// The same folder as a GoogleTest fixture, its farm holding the setting `marker` = 'old'.
class OpenFarm : public ::testing::Test {
 protected:
  std::filesystem::path backups() const { return state_->backup_dir; }
  Reply call(std::string name, const nlohmann::json& args = nlohmann::json::object()) {
    return farm_.call(std::move(name), args);
  }

  FarmFolder farm_{"INSERT INTO settings (key, value) VALUES ('marker', 'old');"};
  TempDir& tmp_ = farm_.dir;
  std::shared_ptr<AppState>& state_ = farm_.state;
};

}  // namespace harvel::test
