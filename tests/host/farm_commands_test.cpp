/*
 * Sends the farm commands by name with JSON arguments and checks each effect where it lands: in
 * the reply, in the registry on disk, in the data and backup folders, and in the open farm and
 * connection held behind the locks of AppState. Each test starts with an empty data folder, so
 * farms get the ids 1, 2, 3 in the order they are added, and the tests rely on that. A farm must
 * be in the registry before it can be opened. Opening and closing also write backups, so the
 * expected file counts build up from step to step.
 */
#include "farms/farm_commands.h"

#include <gtest/gtest.h>

#include "backup/backup_list.h"
#include "farm_fixture.h"
#include "farms/registry.h"
#include "app/command_table.h"
#include "app/run_event.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using test::json_request;
using test::make_farm_file;
using test::TempDir;

class FarmCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = create_app_state(tmp_.path());
    ASSERT_TRUE(s) << s.error();
    state_ = *s;
  }
  Reply call(const std::string& name, const std::string& args = "{}") {
    return test::call(*state_, name, json::parse(args));
  }
  // A failed command is recorded by the EXPECT but does not stop the test. The null returned then
  // equals what a successful open_farm or close_farm gives, so comparing with nullptr alone would
  // not reveal the failure.
  json ok(const std::string& name, const std::string& args = "{}") {
    Reply r = call(name, args);
    EXPECT_EQ(r.kind, Reply::Kind::json) << name << ": " << r.body;
    return r.kind == Reply::Kind::json ? json::parse(r.body) : json();
  }
  // Sorted because a directory is walked in no fixed order.
  std::vector<std::string> backup_names() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(state_->backup_dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The first star reaches the lock's guard, the second the optional farm inside it. Poison is not
  // checked here, so call this only while the lock is sound.
  std::optional<std::uint32_t> open_id() {
    auto f = state_->current_farm.lock();
    return **f ? std::optional((**f)->id) : std::nullopt;
  }

  // Declared before state_ so that it is destroyed after it: the fixture lets go of the state
  // before the folder goes away.
  TempDir tmp_;
  std::shared_ptr<AppState> state_;
};

TEST_F(FarmCommands, AddGivesNextIdsAndTrimmedNamesWithoutTouchingLast) {
  EXPECT_EQ(ok("list_farms"), json::array());
  EXPECT_EQ(ok("add_farm", R"({"name":"  Ferme Nord \n"})"), 1);
  // A no-break space and an ideographic space are trimmed like plain ones, which leaves an empty
  // name, and an empty name is accepted.
  EXPECT_EQ(ok("add_farm", R"({"name":"\u00a0\u3000 "})"), 2);
  EXPECT_EQ(ok("add_farm", R"({"name":"مزرعة \"الأمل\""})"), 3);
  Registry reg = load_registry(state_->data_dir);
  EXPECT_EQ(reg, (Registry{{Farm{1, "Ferme Nord", "morva.db"}, Farm{2, "", "farm-2.db"},
                            Farm{3, "مزرعة \"الأمل\"", "farm-3.db"}},
                           std::nullopt}));
  // No database file comes into being before the farm is opened.
  EXPECT_FALSE(fs::exists(tmp_ / "morva.db"));
  // The next id follows the largest, whatever the order.
  ASSERT_TRUE(save_registry(state_->data_dir, Registry{{Farm{9, "a", "farm-9.db"}, Farm{4, "b", "farm-4.db"}}, 9}));
  // Takes the file name the new farm would get, so farm 10 is stored as farm-11.db. Id and file
  // number may differ; the registry entry is what links them.
  test::write_file(tmp_ / "farm-10.db", "");
  EXPECT_EQ(ok("add_farm", R"({"name":"c"})"), 10);
  EXPECT_EQ(load_registry(state_->data_dir).farms.back(), (Farm{10, "c", "farm-11.db"}));
  EXPECT_EQ(load_registry(state_->data_dir).last, 9u);
}

// With no registry saved, an existing morva.db is entered as farm 1 with an empty name before the
// new farm is added. Its presence is enough: the file here has no content.
TEST_F(FarmCommands, AddBesideTheLegacyFarmFileGivesTheSecondId) {
  test::write_file(tmp_ / "morva.db", "");
  EXPECT_EQ(ok("add_farm", R"({"name":"b"})"), 2);
  EXPECT_EQ(load_registry(state_->data_dir),
            (Registry{{Farm{1, "", "morva.db"}, Farm{2, "b", "farm-2.db"}}, std::nullopt}));
}

TEST_F(FarmCommands, AddRefusesWhenNoIdIsLeft) {
  // 4294967295 is the largest 32-bit unsigned value, so adding one would wrap round to 0.
  ASSERT_TRUE(save_registry(state_->data_dir, Registry{{Farm{4294967295u, "a", "farm-1.db"}}, std::nullopt}));
  Reply r = call("add_farm", R"({"name":"b"})");
  EXPECT_EQ(r, Reply::error("no free farm id"));
}

TEST_F(FarmCommands, ArgumentAndLookupErrors) {
  // One farm exists, so id 2 is well formed but unknown, while the rename with id 1 can fail only
  // for its missing name.
  ok("add_farm", R"({"name":"a"})");
  struct Case {
    const char* name;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"add_farm", "{}", "invalid args `name` for command `add_farm`: command add_farm missing required key name"},
      {"open_farm", R"({"id":-1})", "invalid args `id` for command `open_farm`: invalid value: integer `-1`, expected u32"},
      {"open_farm", R"({"id":2})", "farm not found"},
      {"rename_farm", R"({"id":2,"name":"x"})", "farm not found"},
      {"rename_farm", R"({"id":1})", "invalid args `name` for command `rename_farm`: command rename_farm missing required key name"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.args), Reply::error(c.error)) << c.name << c.args;
}

TEST_F(FarmCommands, RenameTrimsAndKeepsTheRest) {
  ok("add_farm", R"({"name":"a"})");
  ok("add_farm", R"({"name":"b"})");
  EXPECT_EQ(ok("rename_farm", R"({"id":2,"name":"  Bergerie  "})"), nullptr);
  EXPECT_EQ(load_registry(state_->data_dir),
            (Registry{{Farm{1, "a", "morva.db"}, Farm{2, "Bergerie", "farm-2.db"}}, std::nullopt}));
}

TEST_F(FarmCommands, ListShowsStoredNamesCountsAndFlags) {
  ok("add_farm", R"({"name":"List one"})");
  ok("add_farm", R"({"name":"List two"})");
  ok("add_farm", R"({"name":"Never opened"})");
  ok("add_farm", R"({"name":"Blank stored"})");
  // farm 1: stored name with spaces; 3 active animals, of which the counted ewes are:
  // no birth date, an old one, and a young one that has lambed; plus a young ewe and a sold one.
  make_farm_file(tmp_ / "morva.db", R"(
    INSERT INTO settings (key, value) VALUES ('farmName', '  Ferme Sud  ');
    INSERT INTO animals (id, code, sex, origin, entry_date, birth_date, status) VALUES
      (1, 'A1', 'F', 'initial', '2020-01-01', NULL, 'active'),
      (2, 'A2', 'F', 'initial', '2020-01-01', '2015-03-01', 'active'),
      (3, 'A3', 'F', 'initial', '2020-01-01', date('now', '-2 months'), 'active'),
      (4, 'A4', 'F', 'initial', date('now'), date('now', '-1 months'), 'active'),
      (5, 'A5', 'M', 'initial', '2020-01-01', NULL, 'active'),
      (6, 'A6', 'F', 'initial', '2020-01-01', NULL, 'sold');
    INSERT INTO lambings (ewe_id, date) VALUES (3, date('now'));
  )");
  // farm 2: with an adult age of 1 month a ewe of 40 days counts and one of 3 days does not.
  make_farm_file(tmp_ / "farm-2.db", R"(
    INSERT INTO settings (key, value) VALUES ('adultAgeMonths', '1');
    INSERT INTO animals (id, code, sex, origin, entry_date, birth_date) VALUES
      (1, 'B1', 'F', 'initial', '2020-01-01', date('now', '-40 days')),
      (2, 'B2', 'F', 'initial', '2020-01-01', date('now', '-3 days'));
  )");
  // farm 4: blank stored name; not migrated beyond settings: counts fail to 0.
  {
    auto db = open_farm_db(tmp_ / "farm-4.db");
    ASSERT_TRUE(db);
    ASSERT_TRUE(exec_script(db->get(), "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
                                       "INSERT INTO settings VALUES ('farmName', '   ');"));
  }
  // Opening farm 2 is what sets both its current and its last flag in the list.
  ok("open_farm", R"({"id":2})");
  json list = ok("list_farms");
  // A stored farmName wins and is shown untrimmed, as for farm 1. Without one, or with only blanks
  // in it, the registry name is used, as for farms 2 and 4. Farm 3 has no file and gets zero
  // counts.
  json expected = json::parse(R"([
    {"id":1,"name":"  Ferme Sud  ","file":"morva.db","animals":5,"ewes":3,"current":false,"last":false},
    {"id":2,"name":"List two","file":"farm-2.db","animals":2,"ewes":1,"current":true,"last":true},
    {"id":3,"name":"Never opened","file":"farm-3.db","animals":0,"ewes":0,"current":false,"last":false},
    {"id":4,"name":"Blank stored","file":"farm-4.db","animals":0,"ewes":0,"current":false,"last":false}
  ])");
  // Objects of this json type compare equal whatever the order of their members, hence the
  // separate check on the text.
  EXPECT_EQ(list, expected);
  // Members keep their record order in the reply text.
  EXPECT_TRUE(call("list_farms").body.starts_with(
      R"([{"id":1,"name":"  Ferme Sud  ","file":"morva.db","animals":5,"ewes":3,"current":false,"last":false},)"));
  // Listing opens no file that does not exist.
  EXPECT_FALSE(fs::exists(tmp_ / "farm-3.db"));
}

TEST_F(FarmCommands, OpenSwitchesFarmsWithCloseBackupAndDailyBackup) {
  ok("add_farm", R"({"name":"a"})");
  ok("add_farm", R"({"name":"b"})");
  EXPECT_EQ(ok("open_farm", R"({"id":1})"), nullptr);
  EXPECT_EQ(open_id(), 1u);
  EXPECT_TRUE(fs::exists(tmp_ / "morva.db"));  // created on first opening
  EXPECT_EQ(load_registry(state_->data_dir).last, 1u);
  auto names = backup_names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("morva-") && names[0].ends_with("-daily.db")) << names[0];

  // Reopening the open farm: no close backup, no new connection, no second daily.
  sqlite3* before = state_->db.lock().value()->get();
  EXPECT_EQ(ok("open_farm", R"({"id":1})"), nullptr);
  EXPECT_EQ(state_->db.lock().value()->get(), before);
  EXPECT_EQ(backup_names().size(), 1u);

  // Reopening still records `last` and makes the day's backup when none of today exists.
  ASSERT_TRUE(save_registry(state_->data_dir, Registry{load_registry(state_->data_dir).farms, std::nullopt}));
  fs::remove(state_->backup_dir / names[0]);
  EXPECT_EQ(ok("open_farm", R"({"id":1})"), nullptr);
  EXPECT_EQ(state_->db.lock().value()->get(), before);
  EXPECT_EQ(load_registry(state_->data_dir).last, 1u);
  names = backup_names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("morva-") && names[0].ends_with("-daily.db")) << names[0];

  EXPECT_EQ(ok("open_farm", R"({"id":2})"), nullptr);
  EXPECT_EQ(open_id(), 2u);
  names = backup_names();
  // One daily backup of farm 1 was there; the switch adds farm 1's close backup and farm 2's daily
  // one: 1 + 2 = 3.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.ends_with("-close.db") && n.starts_with("morva-"); }), 1);
  // The 2 after "farm-2-" is the first digit of the year in the backup's time stamp.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.starts_with("farm-2-2") && n.ends_with("-daily.db"); }), 1);

  // An unknown id leaves the open farm open.
  EXPECT_EQ(call("open_farm", R"({"id":5})"), Reply::error("farm not found"));
  EXPECT_EQ(open_id(), 2u);

  EXPECT_EQ(ok("close_farm"), nullptr);
  EXPECT_EQ(open_id(), std::nullopt);
  EXPECT_FALSE(*state_->db.lock().value());
  // Only the close backup of farm 2 is new: 3 + 1 = 4.
  EXPECT_EQ(backup_names().size(), 4u);
  // Closing with nothing open writes nothing.
  EXPECT_EQ(ok("close_farm"), nullptr);
  EXPECT_EQ(backup_names().size(), 4u);
}

TEST_F(FarmCommands, ExitClosesTheOpenFarmWithItsCloseBackup) {
  ok("add_farm", R"({"name":"a"})");
  on_run_event(*state_, RunEvent::exit);  // nothing open: nothing written
  EXPECT_TRUE(backup_names().empty());
  ok("open_farm", R"({"id":1})");
  // A request to exit leaves the farm open; the close and its backup belong to the exit event
  // itself.
  on_run_event(*state_, RunEvent::exit_requested);
  EXPECT_EQ(open_id(), 1u);
  on_run_event(*state_, RunEvent::exit);
  EXPECT_EQ(open_id(), std::nullopt);
  auto names = backup_names();
  // The daily backup from opening plus the close backup. Their sorted order depends on the clock:
  // within the same second "close" sorts before "daily", otherwise the earlier daily comes first,
  // so the next check accepts either place.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].ends_with("-close.db") || names[1].ends_with("-close.db"));
  // The close backup is a complete, checked copy beside nothing else.
  for (const auto& n : names) EXPECT_EQ(test::query_text(state_->backup_dir / n, "PRAGMA integrity_check"), "ok");
}

// Farm 1 is closed before farm 2's file is tried. When that fails the state is left empty: there
// is no return to farm 1, and no half-opened connection stays behind.
TEST_F(FarmCommands, OpenFailureLeavesNoFarmOpen) {
  ok("add_farm", R"({"name":"a"})");
  ok("add_farm", R"({"name":"b"})");
  ok("open_farm", R"({"id":1})");
  test::write_file(tmp_ / "farm-2.db", std::string(4096, 'x'));  // not a database
  Reply r = call("open_farm", R"({"id":2})");
  EXPECT_EQ(r, Reply::error("file is not a database"));
  EXPECT_EQ(open_id(), std::nullopt);
  EXPECT_FALSE(*state_->db.lock().value());
}

TEST_F(FarmCommands, EntryNamingAPathOutsideTheDataFolderIsNotOpened) {
  ASSERT_TRUE(save_registry(state_->data_dir, Registry{{Farm{1, "a", "../escape.db"}}, std::nullopt}));
  EXPECT_EQ(call("open_farm", R"({"id":1})"), Reply::error("invalid farm file name: ../escape.db"));
  // Opening a farm normally creates a missing database, so this shows the name was refused before
  // any file was touched.
  EXPECT_FALSE(fs::exists(tmp_.path().parent_path() / "escape.db"));
}

TEST_F(FarmCommands, PoisonedLockIsReportedUntilTheFarmIsOpenedAgain) {
  ok("add_farm", R"({"name":"a"})");
  ok("open_farm", R"({"id":1})");
  // The exception leaves the block while the guard is held, and that marks the lock as poisoned.
  // The handler is empty because only this mark is wanted.
  try {
    auto held = state_->current_farm.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(call("list_farms"), Reply::error("poisoned lock: another task failed inside"));
  // Opening the farm again replaces the half-done entry, the same farm too.
  EXPECT_EQ(ok("open_farm", R"({"id":1})"), nullptr);
  EXPECT_EQ(open_id(), 1u);
  EXPECT_EQ(call("list_farms").kind, Reply::Kind::json);
  // Poisons the lock a second time, now with the farm properly open, to test recovery through
  // close_farm instead of open_farm.
  try {
    auto held = state_->current_farm.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(ok("close_farm"), nullptr);  // never fails, and leaves both locks sound
  EXPECT_EQ(open_id(), std::nullopt);
  EXPECT_FALSE(state_->db.poisoned());
  EXPECT_FALSE(state_->current_farm.poisoned());
}

}  // namespace
}  // namespace harvel
