// No restore, backup or retention path hides a farm's newest good copy or prunes it:
// restores on a full file system (a small tmpfs), files kept aside and offered back,
// and retention beside backups of another farm or of an emptied one.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "backup/backup_list.h"
#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "backup/current_farm.h"
#include "backup/restore.h"
#include "lib/errors.h"
#include "farm_fixture.h"
#include "backup/backup_names.h"
#include "backup/db_copy.h"
#include "farms/farm_commands.h"

namespace harvel {
namespace {
using test::error_of;
namespace fs = std::filesystem;
using test::exec_open;
using test::names_in;
using test::query_text;

std::string animals_sql(int n, const std::string& farm_id = "") {
  std::string sql = farm_id.empty() ? "" : "INSERT INTO settings (key, value) VALUES ('syncFarmId', '" + farm_id + "');";
  sql += "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
         ") INSERT INTO animals (code, sex, origin, entry_date, notes) SELECT printf('S-%04d', i), 'F', 'initial', "
         "'2024-01-01', hex(randomblob(400)) FROM k;";
  return sql;
}

std::string animals_in(const fs::path& file) { return query_text(file, "SELECT COUNT(*) FROM animals"); }

// A tmpfs of `kib` KiB mounted on a new folder; `ok` false where mounting is not allowed.
class SmallDisk {
 public:
  explicit SmallDisk(int kib) {
    fs::create_directories(dir_ / "disk");
    ok = ::mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", 0, ("size=" + std::to_string(kib) + "k").c_str()) == 0;
  }
  ~SmallDisk() {
    if (ok) ::umount2((dir_ / "disk").c_str(), MNT_DETACH);
  }
  fs::path path() const { return dir_ / "disk"; }
  // Writes a file until the file system is full.
  void fill() {
    std::ofstream out(path() / "filler", std::ios::binary);
    std::string chunk(4096, 'f');
    while (out.write(chunk.data(), chunk.size()) && out.flush()) {
    }
  }
  void unfill() { fs::remove(path() / "filler"); }
  bool ok = false;

 private:
  test::TempDir dir_;
};

// A data folder on a small disk with farm 1 (morva.db) holding 500 animals, open,
// and its manual backup; skipped where no tmpfs can be mounted.
class SmallDiskFarm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk.ok) GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path data = disk.path() / "data";
    fs::create_directories(data);
    auto s = create_app_state(data);
    ASSERT_TRUE(s) << s.error();
    state_ = *s;
    ASSERT_TRUE(add_farm(*state_, "Nord"));
    test::make_farm_file(data / "morva.db", animals_sql(500));
    ASSERT_TRUE(open_farm(*state_, 1));
    auto made = create_backup(*state_, "manual");
    ASSERT_TRUE(made) << made.error();
    manual = made->substr(0, made->find(' '));
  }
  SmallDisk disk{8192};
  std::shared_ptr<AppState> state_;
  std::string manual;
};

TEST_F(SmallDiskFarm, RestoreOnAFullDiskLeavesTheFarmOpenAndAsItWas) {
  AppState& state = *state_;
  test::exec_open(state, "DELETE FROM animals WHERE id > 200");
  disk.fill();

  auto refused = restore_backup(state, manual);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(kRestoreNoSafetyCopy)) << refused.error();
  EXPECT_NE(refused.error().find(path_text(state.backup_dir)), std::string::npos);
  EXPECT_NE(refused.error().find("full"), std::string::npos) << refused.error();
  // Told in parts too: the folder alone, and the system's reason whole, for the page to word.
  const auto [sentence, parts] = split_parts(refused.error());
  EXPECT_TRUE(sentence.starts_with(kRestoreNoSafetyCopy)) << sentence;
  const auto told = nlohmann::json::parse(parts);
  EXPECT_EQ(told.at("code"), "restore_no_copy");
  EXPECT_EQ(told.at("path"), path_text(state.backup_dir));
  EXPECT_NE(told.at("reason").get<std::string>().find("full"), std::string::npos) << parts;
  // Open, whole and unchanged, and nothing beside it.
  EXPECT_EQ(test::query_open(state, "SELECT COUNT(*) FROM animals"), "200");
  EXPECT_EQ(animals_in(state.data_dir / "morva.db"), "200");
  for (const auto& name : names_in(state.data_dir)) EXPECT_FALSE(name.starts_with("morva.db.")) << name;
  for (const auto& name : names_in(state.backup_dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

  // The same restore goes through once there is room.
  disk.unfill();
  ASSERT_EQ(restore_backup(state, manual), std::string("ok"));
  EXPECT_EQ(test::query_open(state, "SELECT COUNT(*) FROM animals"), "500");
}

TEST_F(SmallDiskFarm, ADamagedFarmKeptAsideComesBackWhenTheBackupCannotGoIn) {
  AppState& state = *state_;
  close_current_farm(state);
  // Damage a page in the middle of the farm file.
  const fs::path file = state.data_dir / "morva.db";
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
    f.write(std::string(8192, '\x5a').data(), 8192);
  }
  const auto damaged = *read_file(file);
  ASSERT_FALSE(verify_backup(file));
  disk.fill();

  auto failed = restore_farm_backup(state, 1, manual);
  ASSERT_FALSE(failed);
  EXPECT_EQ(*read_file(file), damaged);
  for (const auto& name : names_in(state.data_dir)) EXPECT_FALSE(name.starts_with("morva.db.")) << name;

  // With room, the damaged file goes aside and the backup in.
  disk.unfill();
  ASSERT_EQ(restore_farm_backup(state, 1, manual), std::string("ok"));
  EXPECT_EQ(animals_in(file), "500");
  EXPECT_EQ(*read_file(state.data_dir / "morva.db.bad"), damaged);
}

TEST(GoodCopy, AFarmKeptAsideIsOfferedAndRestoredFromThePicker) {
  test::FarmFolder farm(animals_sql(30));
  AppState& state = *farm.state;
  // Closing takes the farm's one "close" backup: one more taken here would be a
  // second file whenever the clock's second turns between the two.
  close_current_farm(state);
  // What an earlier restore left: the whole farm aside, its file gone.
  fs::rename(state.data_dir / "morva.db", state.data_dir / "morva.db.bad");
  test::write_file(state.data_dir / "morva.db.bad-notes", "not a copy");
  auto opened = open_farm(state, 1);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), std::string(kFarmFileMissing) + "morva.db");

  auto listed = list_farm_backups(state, 1);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].location, "aside");
  EXPECT_EQ((*listed)[0].name, "morva.db.bad");
  EXPECT_EQ((*listed)[1].location, "internal");
  ASSERT_EQ(restore_farm_backup(state, 1, (*listed)[0].path), std::string("ok"));
  ASSERT_TRUE(open_farm(state, 1));
  EXPECT_EQ(test::query_open(state, "SELECT COUNT(*) FROM animals"), "30");
}

TEST(GoodCopy, ACopyTakenBeforeTheMigrationsIsNotOffered) {
  test::FarmFolder farm;
  AppState& state = *farm.state;
  ASSERT_TRUE(create_backup(state, "manual"));
  {
    auto empty = open_db((state.backup_dir / "morva-20200101-000000-daily.db").string(),
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(empty);
    ASSERT_TRUE(exec_script(empty->get(), "PRAGMA user_version = 1"));  // one page, no table
  }
  test::write_file(state.backup_dir / "morva-20200102-000000-daily.db", "");
  auto listed = list_backups(state);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_TRUE((*listed)[0].name.ends_with("-manual.db"));
  EXPECT_EQ(list_farm_backups(state, 1)->size(), 1u);
  EXPECT_EQ(error_of(restore_backup(state, (state.backup_dir / "morva-20200101-000000-daily.db").string())),
            kNotListedBackup);
}

class RetentionOfFarms : public test::OpenFarm {
 protected:
  fs::path usb() const { return tmp_ / "usb"; }
  std::vector<std::string> with_rows(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& name : names_in(folder))
      if (animals_in(folder / name) != "0") out.push_back(name);
    return out;
  }
  void backup_at(int day) {
    auto made = create_backup(*state_, "manual", BackupOptions{std::time(nullptr) - 86400 * (30 - day), {}});
    ASSERT_TRUE(made) << made.error();
  }
};

TEST_F(RetentionOfFarms, ANewFarmNeverPrunesAnotherFarmsBackupsOnTheStick) {
  // The stick holds two backups of the old 400-animal farm, file name morva.db too.
  fs::create_directories(usb());
  for (const char* name : {"morva-20240101-000000-close.db", "morva-20240102-000000-close.db"})
    test::make_farm_file(usb() / name, animals_sql(400, "aaaaaaaaaaaaaaaaaaaaaaaa") + "PRAGMA journal_mode=DELETE;");
  ASSERT_TRUE(save_backup_settings(state_->settings_path, usb().string()));
  for (int day = 1; day <= 4; ++day) backup_at(day);
  EXPECT_EQ(with_rows(usb()), (std::vector<std::string>{"morva-20240101-000000-close.db", "morva-20240102-000000-close.db"}));
  EXPECT_EQ(names_in(usb()).size(), 4u);
  EXPECT_EQ(names_in(backups()).size(), 2u);
}

TEST_F(RetentionOfFarms, AnEmptiedFarmKeepsItsNewestBackupWithRowsInBothFolders) {
  ASSERT_TRUE(save_backup_settings(state_->settings_path, usb().string()));
  exec_open(*state_, animals_sql(150));
  backup_at(1);
  backup_at(2);
  // The farm loses its rows (a 4 KB backup restored, or its file replaced by an empty farm).
  exec_open(*state_, "DELETE FROM animals");
  for (int day = 3; day <= 6; ++day) backup_at(day);
  for (const auto& folder : {backups(), usb()}) {
    auto rows = with_rows(folder);
    ASSERT_EQ(rows.size(), 1u) << folder;
    EXPECT_NE(rows[0].find(local_day(std::time(nullptr) - 86400 * 28)), std::string::npos) << rows[0];
    EXPECT_EQ(names_in(folder).size(), 3u) << folder;
  }
  // Once the farm holds rows again, retention is back to two.
  exec_open(*state_, "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-9', 'F', 'initial', '2024-01-01')");
  backup_at(7);
  backup_at(8);
  for (const auto& folder : {backups(), usb()}) EXPECT_EQ(names_in(folder).size(), 2u) << folder;
}

}  // namespace
}  // namespace harvel
