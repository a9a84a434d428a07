// Farm files that went missing, were emptied, replaced or damaged: opening refuses
// them without costing a backup, and a brand-new farm still comes into being.
#include <gtest/gtest.h>

#include <functional>

#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "farm_fixture.h"
#include "farms/registry.h"
#include "app/command_table.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using test::json_request;
using test::make_farm_file;
using test::query_text;
using test::TempDir;
using test::write_file;

// Each test gets its own data folder and a second folder registered for external backups, so a
// backup is written to both. Tests act through handle_request with JSON text and then look at the
// files on disk, so they check what a command left behind as well as its reply.
class FarmFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = create_app_state(tmp_.path());
    ASSERT_TRUE(s) << s.error();
    state_ = *s;
    // Saved before any farm is opened, since the backup counts in the tests below rely on both
    // folders being filled from the first opening on.
    ASSERT_TRUE(save_backup_settings(state_->settings_path, ext_.path().string()));
  }
  Reply call(const std::string& name, const json& args = json::object()) {
    return handle_request(json_request(name, args.dump()), *state_);
  }
  fs::path farm_file() const { return tmp_ / "morva.db"; }
  // Farm 1 with data, opened and closed: a daily and a close backup in each folder.
  void make_farm_with_backups() {
    ASSERT_EQ(call("add_farm", {{"name", "a"}}).kind, Reply::Kind::json);
    // The file is written straight to the path the registry gave the farm. The marker row is how
    // later checks tell a backup with data from one without.
    make_farm_file(farm_file(), "INSERT INTO settings (key, value) VALUES ('marker', 'kept');");
    ASSERT_EQ(call("open_farm", {{"id", 1}}), Reply::json_text("null"));
    ASSERT_EQ(call("close_farm"), Reply::json_text("null"));
    ASSERT_EQ(backups().size(), 4u);
  }
  // Paths from both folders in sorted order: directory_iterator promises no order, and the tests
  // compare two of these lists with each other.
  std::vector<fs::path> backups() const {
    std::vector<fs::path> out;
    for (const auto& dir : {state_->backup_dir, ext_.path()})
      for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Comparing the path lists first catches a backup that was added or pruned; the queries then
  // catch one that was overwritten in place.
  void expect_backups_hold_data(const std::vector<fs::path>& expected) {
    EXPECT_EQ(backups(), expected);
    for (const auto& b : expected) {
      EXPECT_EQ(query_text(b, "SELECT value FROM settings WHERE key='marker'"), "kept") << b;
      EXPECT_EQ(query_text(b, "PRAGMA integrity_check"), "ok") << b;
    }
  }
  // The lock guard is a temporary that ends with this expression, so the farm's lock is free again
  // before the next command runs.
  bool farm_open() { return state_->current_farm.lock().value()->has_value(); }

  TempDir tmp_;
  TempDir ext_;
  std::shared_ptr<AppState> state_;
};

// The sidecars go with the database, because SQLite would otherwise pair an old -wal file with a
// new database of the same name. fs::remove only returns false for a file that is not there, so a
// closed farm without sidecars is fine.
void remove_farm(const fs::path& file) {
  for (const char* end : {"", "-wal", "-shm"}) fs::remove(fs::path(file.string() + end));
}

// Builds a database without the farm schema, which make_farm_file would add. The connection closes
// on return, so the file is complete before a test opens it.
void make_db(const fs::path& file, const char* sql) {
  remove_farm(file);
  auto db = open_db(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  ASSERT_TRUE(exec_script(db->get(), sql));
}

// One way to spoil a farm file and the exact error open_farm must then give. The name is more than
// a label: the test body compares it to choose what to expect after the restore.
struct Damage {
  const char* name;
  std::function<void(const fs::path&)> apply;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const std::vector<Damage>& damages() {
  static const std::vector<Damage> cases = {
      {"missing", remove_farm, "farm file missing: morva.db"},
      {"emptied", [](const fs::path& f) { remove_farm(f), write_file(f, ""); }, "farm file empty: morva.db"},
      {"no tables", [](const fs::path& f) { make_db(f, "PRAGMA user_version=7;"); }, "farm file empty: morva.db"},
      {"foreign", [](const fs::path& f) { make_db(f, "CREATE TABLE notes (x); INSERT INTO notes VALUES (1);"); },
       "not a farm database: morva.db"},
      {"folder", [](const fs::path& f) { remove_farm(f), fs::create_directory(f); }, "not a farm database: morva.db"},
      {"damaged header",
       [](const fs::path& f) {
         std::string bytes = *read_file(f);
         // A SQLite file begins with a 16-byte identifying string. With that overwritten, the
         // expected error is SQLite's own message and names no file, unlike the other cases.
         bytes.replace(0, 16, "not sqlite at all");
         write_file(f, bytes);
       },
       "file is not a database"},
  };
  return cases;
}

class DamagedFarmFile : public FarmFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFarmFile, OpeningRefusesItWithoutCostingABackup) {
  const Damage& damage = GetParam();
  make_farm_with_backups();
  const auto kept = backups();
  damage.apply(farm_file());
  // Only a regular file has bytes to compare later; the missing and folder cases are checked by
  // other means below.
  const std::string before = fs::is_regular_file(farm_file()) ? *read_file(farm_file()) : "";
  {

    EXPECT_EQ(call("open_farm", {{"id", 1}}), Reply::error(damage.error));
    EXPECT_FALSE(farm_open());
    // A refused opening must leave no farm behind that a backup could be made from.
    EXPECT_EQ(call("backup_now"), Reply::error("no farm open"));
    EXPECT_EQ(call("list_farms").kind, Reply::Kind::json);
    // The second try must fail with the same words. Had the first one created a file, "missing"
    // would now be reported as "empty".
    EXPECT_EQ(call("open_farm", {{"id", 1}}), Reply::error(damage.error));
    // Closing with no farm open succeeds, and the check below shows that it wrote no "close"
    // backup.
    EXPECT_EQ(call("close_farm"), Reply::json_text("null"));

    expect_backups_hold_data(kept);
    // The file is left exactly as it was found: nothing created, converted or migrated.
    if (fs::is_regular_file(farm_file())) {
      EXPECT_EQ(*read_file(farm_file()), before);
    } else if (std::string(damage.name) == "missing") {
      EXPECT_FALSE(fs::exists(farm_file()));
    }
    EXPECT_FALSE(fs::exists(tmp_ / "morva.db-wal"));
  }

  // The picker lists the backups of the farm that failed to open and restores one into it.
  Reply listed = call("list_farm_backups", {{"id", 1}});
  ASSERT_EQ(listed.kind, Reply::Kind::json) << listed.body;
  json entries = json::parse(listed.body);
  ASSERT_EQ(entries.size(), 4u);
  // One character more than a real backup's path, so it matches no listed backup even though it
  // lies in the right folder.
  EXPECT_EQ(call("restore_farm_backup", {{"id", 1}, {"path", kept[0].string() + "x"}}),
            Reply::error("not a backup of this farm"));
  EXPECT_EQ(call("restore_farm_backup", {{"id", 1}, {"path", entries[0]["path"]}}), Reply::json_text("\"ok\""));
  // This restore only puts the file in place; the farm has to be opened separately afterwards.
  EXPECT_FALSE(farm_open());
  ASSERT_EQ(call("open_farm", {{"id", 1}}), Reply::json_text("null"));
  EXPECT_EQ(test::query_open(*state_, "SELECT value FROM settings WHERE key='marker'"), "kept");
  EXPECT_EQ(test::query_open(*state_, "PRAGMA integrity_check"), "ok");
  for (const auto& b : kept) EXPECT_EQ(query_text(b, "SELECT value FROM settings WHERE key='marker'"), "kept") << b;

  // What stood in the farm file's place is kept: as a backup when it could be read whole, else aside.
  const bool unreadable = std::string(damage.name) == "damaged header" || std::string(damage.name) == "folder";
  // For example, "foreign" is a readable database, so it becomes one "-before-restore" backup and
  // there is no .bad file. "damaged header" gives a .bad file and no such backup, and "missing"
  // gives neither.
  EXPECT_EQ(fs::exists(tmp_ / "morva.db.bad"), unreadable);
  if (std::string(damage.name) == "damaged header") {
    EXPECT_EQ(*read_file(tmp_ / "morva.db.bad"), before);
  }
  // Counts the data folder's own backups only, so one saved copy is 1 here and not 2.
  std::size_t before_restore = 0;
  for (const auto& e : fs::directory_iterator(state_->backup_dir))
    before_restore += e.path().string().ends_with("-before-restore.db");
  EXPECT_EQ(before_restore, unreadable || std::string(damage.name) == "missing" ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFarmFile, ::testing::ValuesIn(damages()), [](const auto& info) {
  std::string name = info.param.name;
  // GoogleTest allows only letters, digits and underscores in these names, so "no tables" becomes
  // "no_tables".
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
});

TEST_F(FarmFiles, RestoringIntoAnOpenCorruptFarmKeepsTheDamagedFileAside) {
  ASSERT_EQ(call("add_farm", {{"name", "a"}}).kind, Reply::Kind::json);
  // 200 rows of 1000 random bytes take up many pages after the schema, so the end of the file can
  // be spoiled without touching the header or the settings.
  make_farm_file(farm_file(),
                 "INSERT INTO settings (key, value) VALUES ('marker', 'kept');"
                 "CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                 " INSERT INTO filler SELECT randomblob(1000) FROM n;");
  ASSERT_EQ(call("open_farm", {{"id", 1}}), Reply::json_text("null"));
  // Opening and closing while the file is still sound makes the four good backups the restore will
  // draw on.
  ASSERT_EQ(call("close_farm"), Reply::json_text("null"));
  // The last page, a page of rows, is damaged: the farm still opens, its check fails.
  std::string bytes = *read_file(farm_file());
  bytes.replace(bytes.size() - 4096, 4096, std::string(4096, 'x'));
  write_file(farm_file(), bytes);
  ASSERT_EQ(call("open_farm", {{"id", 1}}), Reply::json_text("null"));
  ASSERT_NE(test::query_open(*state_, "PRAGMA integrity_check"), "ok");
  // Taken after the damaged farm was opened, so the check at the end also proves that this opening
  // put no damaged copy among the backups.
  const auto kept = backups();

  json entries = json::parse(call("list_backups").body);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(call("restore_backup", {{"path", entries[1]["path"]}}), Reply::json_text("\"ok\""));
  // Unlike restore_farm_backup, this command works on the open farm and leaves it open on the
  // restored data.
  EXPECT_TRUE(farm_open());
  EXPECT_EQ(test::query_open(*state_, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(test::query_open(*state_, "SELECT value FROM settings WHERE key='marker'"), "kept");
  EXPECT_EQ(*read_file(tmp_ / "morva.db.bad"), bytes);
  expect_backups_hold_data(kept);
  EXPECT_EQ(call("close_farm"), Reply::json_text("null"));
  // Read through a new connection after closing, so it is the file on disk that is proved sound
  // and not just the open connection's view.
  EXPECT_EQ(query_text(farm_file(), "PRAGMA integrity_check"), "ok");
}

TEST_F(FarmFiles, RestoringAFarmTakesOnlyItsOwnCheckedBackups) {
  make_farm_with_backups();
  ASSERT_EQ(call("add_farm", {{"name", "b"}}).kind, Reply::Kind::json);
  make_farm_file(tmp_ / "farm-2.db");
  ASSERT_EQ(call("open_farm", {{"id", 2}}), Reply::json_text("null"));
  // Farm 2 stays open from here on, and its backups serve as real ones that belong to another
  // farm.
  json second = json::parse(call("list_backups").body);
  ASSERT_FALSE(second.empty());
  // The name fits farm 1's backups, so the file gets past the ownership check and only a look at
  // its content can refuse it.
  write_file(state_->backup_dir / "morva-20200101-000000-manual.db", "not a database at all, though named as one");
  const std::string bad = (state_->backup_dir / "morva-20200101-000000-manual.db").string();

  EXPECT_EQ(call("list_farm_backups", {{"id", 9}}), Reply::error("farm not found"));
  EXPECT_EQ(call("restore_farm_backup", {{"id", 9}, {"path", bad}}), Reply::error("farm not found"));
  EXPECT_EQ(call("restore_farm_backup", {{"id", 1}, {"path", second[0]["path"]}}),
            Reply::error("not a backup of this farm"));
  EXPECT_EQ(call("restore_farm_backup", {{"id", 1}, {"path", "../backups/x"}}), Reply::error("not a backup of this farm"));
  EXPECT_EQ(call("restore_farm_backup", {{"id", 1}, {"path", bad}}), Reply::error("file is not a database"));
  // Without a path the request must fail, but the wording is left open.
  EXPECT_EQ(call("restore_farm_backup", {{"id", 1}}).kind, Reply::Kind::error);
  // Nothing was touched by the refusals: the other farm is still open, this one intact.
  EXPECT_TRUE(farm_open());
  EXPECT_EQ(query_text(farm_file(), "SELECT value FROM settings WHERE key='marker'"), "kept");
  // Four real backups and the false one: the list goes by file name and does not check content.
  EXPECT_EQ(json::parse(call("list_farm_backups", {{"id", 1}}).body).size(), 5u);
}

// Restoring from the farm list while the farm is open first closes it, and its
// "close" backup prunes each folder: the chosen backup, the oldest there, stays.
TEST_F(FarmFiles, RestoringFromTheFarmListKeepsTheChosenBackup) {
  ASSERT_EQ(call("add_farm", {{"name", "a"}}).kind, Reply::Kind::json);
  make_farm_file(farm_file(), "INSERT INTO settings (key, value) VALUES ('marker', 'kept');");
  for (const auto& folder : {state_->backup_dir, ext_.path()}) {
    SCOPED_TRACE(folder.string());
    ASSERT_EQ(call("open_farm", {{"id", 1}}), Reply::json_text("null"));  // the day's backup, in each folder
    test::exec_open(*state_, "UPDATE settings SET value = 'kept' WHERE key = 'marker'");
    // The oldest backup in each folder: the next one written there prunes it, unless spared.
    auto older = create_backup(*state_, "manual", BackupOptions{std::time(nullptr) - 86400, {}});
    ASSERT_TRUE(older) << older.error();
    // From here the live value differs from the one in the backup, so reading 'kept' after the
    // restore can only come from the chosen file.
    test::exec_open(*state_, "UPDATE settings SET value = 'changed' WHERE key = 'marker'");
    // The name it took (a later one of the same second takes the next free name), in this folder.
    const std::string name = fs::path(older->substr(0, older->find(" + external"))).filename().string();
    // The same name can stand in both folders, so the entry is matched by folder as well; the path
    // stays empty if none fits.
    fs::path chosen;
    for (const auto& e : json::parse(call("list_farm_backups", {{"id", 1}}).body))
      if (e["name"].get<std::string>() == name && fs::path(e["path"].get<std::string>()).parent_path() == folder)
        chosen = e["path"].get<std::string>();
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(call("restore_farm_backup", {{"id", 1}, {"path", chosen.string()}}), Reply::json_text("\"ok\""));
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_EQ(query_text(chosen, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(query_text(farm_file(), "SELECT value FROM settings WHERE key='marker'"), "kept");
  }
}

// A farm file whose tables are views that never end still lists, by the bound,
// with no count; the list answers and the next command works.
TEST_F(FarmFiles, AFarmFileWhoseReadsNeverEndStillLists) {
  ASSERT_EQ(call("add_farm", {{"name", "a"}}).kind, Reply::Kind::json);
  {
    auto db = open_db(farm_file().string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db) << db.error();
    // The recursion has no WHERE or LIMIT, so a read that wants all rows never finishes by itself.
    const std::string endless = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) ";
    ASSERT_TRUE(exec_script(db->get(), ("CREATE VIEW settings AS " + endless + "SELECT 'other' AS key, x AS value FROM r;"
                                        "CREATE VIEW animals AS " + endless + "SELECT 'active' AS status, x AS sex FROM r;")
                                           .c_str()));
  }
  // Held in a named variable so that it lasts through the commands below; a temporary would be
  // gone before the first one.
  const test::LoweredTimeLimit limit(std::chrono::milliseconds(200));
  Reply listed = call("list_farms");
  ASSERT_EQ(listed.kind, Reply::Kind::json) << listed.body;
  json farms = json::parse(listed.body);
  ASSERT_EQ(farms.size(), 1u);
  EXPECT_EQ(farms[0]["name"], "a");
  EXPECT_EQ(farms[0]["animals"], 0);
  EXPECT_EQ(call("add_farm", {{"name", "b"}}).kind, Reply::Kind::json);
}

TEST_F(FarmFiles, ANewFarmWithoutBackupsOpensWhetherItsFileIsMissingOrEmpty) {
  ASSERT_EQ(call("add_farm", {{"name", "a"}}).kind, Reply::Kind::json);
  ASSERT_EQ(call("add_farm", {{"name", "b"}}).kind, Reply::Kind::json);
  // Farm 1 has no file and farm 2 an empty one. With backups present both states are refused, as
  // the damage cases show; here no backup exists, so they count as new.
  write_file(tmp_ / "farm-2.db", "");
  for (int id : {1, 2}) {
    EXPECT_EQ(call("open_farm", {{"id", id}}), Reply::json_text("null")) << id;
    EXPECT_TRUE(farm_open());
  }
  // WAL mode is recorded in the database header, so a separate connection can see that opening
  // turned the empty file into a set-up database.
  EXPECT_EQ(query_text(tmp_ / "farm-2.db", "PRAGMA journal_mode"), "wal");
  // The first backups of a farm not yet migrated count for nothing: the next opening still works.
  EXPECT_EQ(call("close_farm"), Reply::json_text("null"));
  EXPECT_FALSE(backups().empty());
  EXPECT_EQ(call("open_farm", {{"id", 1}}), Reply::json_text("null"));
}

TEST_F(FarmFiles, ABackupOfAFarmWithoutDataPushesNoBackupOut) {
  make_farm_with_backups();
  const auto kept = backups();
  // Backups with data beside a farm whose file holds nothing yet.
  ASSERT_EQ(call("add_farm", {{"name", "b"}}).kind, Reply::Kind::json);
  ASSERT_EQ(call("open_farm", {{"id", 2}}), Reply::json_text("null"));
  for (const auto& b : kept) {
    std::string name = b.filename().string();
    // Dropping ten characters removes "morva-" and the year: morva-20250314-101500-daily.db
    // becomes farm-2-20200314-101500-daily.db.
    fs::copy_file(b, b.parent_path() / ("farm-2-2020" + name.substr(10)));  // older than any new one
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call("backup_now").kind, Reply::Kind::json);
  EXPECT_EQ(call("close_farm"), Reply::json_text("null"));
  std::size_t with_data = 0;
  for (const auto& b : backups())
    if (query_text(b, "SELECT value FROM settings WHERE key='marker'") == "kept") ++with_data;
  // Farm 1's four backups and their four copies. Backups of the empty farm have no marker, so
  // query_text gives another text and they are not counted.
  EXPECT_EQ(with_data, 8u);
}

TEST_F(FarmFiles, ANewFarmNeverTakesTheFileNameOfOneWhoseBackupsRemain) {
  write_file(state_->backup_dir / "farm-2-20250101-000000-daily.db", "x");
  write_file(ext_ / "farm-3-20250101-000000-daily.db", "x");
  ASSERT_EQ(call("add_farm", {{"name", "a"}}).kind, Reply::Kind::json);
  ASSERT_EQ(call("add_farm", {{"name", "b"}}).kind, Reply::Kind::json);
  // The names farm-2 and farm-3 are each taken by a leftover in one of the folders, so the second
  // farm, at index 1, gets the next number. The leftovers hold just "x": the name alone reserves
  // it.
  EXPECT_EQ(load_registry(state_->data_dir).farms.at(1).file, "farm-4.db");
}

TEST_F(FarmFiles, ListingFarmsLeavesNoWalOrShmBesideAClosedFarm) {
  make_farm_with_backups();
  EXPECT_EQ(call("list_farms").kind, Reply::Kind::json);
  // Reading a database in WAL mode normally creates these two files beside it, so the listing has
  // to leave none behind.
  EXPECT_FALSE(fs::exists(tmp_ / "morva.db-wal"));
  EXPECT_FALSE(fs::exists(tmp_ / "morva.db-shm"));
}

}  // namespace
}  // namespace harvel
