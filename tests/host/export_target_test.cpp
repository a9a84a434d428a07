// sync_export refuses a target that is one of the program's own files, however it is named.
#include <gtest/gtest.h>

#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "farm_fixture.h"
#include "app/command_table.h"
#include "sync/sync_commands.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

class ExportTarget : public test::OpenFarm {
 protected:
  Reply export_to(const std::string& path) {
    return handle_request(test::json_request("sync_export", json{{"path", path}}.dump()), *state_);
  }
};

TEST_F(ExportTarget, RefusesTheProgramsOwnFilesAndChangesNothing) {
  ASSERT_TRUE(save_backup_settings(state_->settings_path, std::nullopt));
  // The returned id matters, since the file written next must be the one the registry names for
  // this farm. Adding a farm creates no database, so the test supplies the file.
  ASSERT_EQ(add_farm(*state_, "other"), 2u);
  test::write_file(tmp_ / "farm-2.db", "second farm");
  test::write_file(backups() / "morva-20250101-000000-daily.db", "a backup");
  test::write_file(backups() / "notes.txt", "kept here too");
  // Both links give an own file a second name that a comparison of path text would miss: one
  // through a linked folder, the other as a separate directory entry for the same file.
  fs::create_symlink(tmp_.path(), tmp_ / "link");
  fs::create_hard_link(tmp_ / "farms.json", tmp_ / "hard-link");
  const auto d = tmp_.path().string();
  // Some targets do not exist yet, such as backups/new-file, so refusal cannot depend on finding a
  // file there. In the last one, %2E is an encoded dot, so the URI means backups/x.db.
  const std::string targets[] = {
      d + "/morva.db",
      d + "/morva.db-wal",
      d + "/farm-2.db",
      d + "/farms.json",
      d + "/backup-settings.json",
      d + "/backups/morva-20250101-000000-daily.db",
      d + "/backups/notes.txt",
      d + "/backups/new-file",
      d + "/backups/../morva.db",
      d + "/link/farms.json",
      d + "/hard-link",
      "file://" + d + "/morva.db",
      "file://" + d + "/backups/x%2Edb",
  };
  // Records the bytes of each regular file for comparison after the refusals. SQLite's -shm file
  // is left out because mere reading can change it. The iterator does not follow directory
  // symlinks by default, so "link", which points at its own parent, causes no endless walk.
  std::map<fs::path, std::string> before;
  for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
    if (e.is_regular_file() && !e.path().string().ends_with("-shm")) before[e.path()] = *read_file(e.path());
  for (const auto& t : targets) EXPECT_EQ(export_to(t), Reply::error(kExportOverOwnFile)) << t;
  for (const auto& [p, bytes] : before) EXPECT_EQ(*read_file(p), bytes) << p;
  EXPECT_FALSE(fs::exists(backups() / "new-file"));
  EXPECT_EQ(test::query_open(*state_, "SELECT value FROM settings WHERE key='marker'"), "old");

  // A file of its own name beside them is an ordinary target.
  EXPECT_EQ(export_to(d + "/farm.harvelsync").kind, Reply::Kind::json);
}

TEST_F(ExportTarget, RefusesTheExternalFoldersBackupsAndLeavesThemRestorable) {
  const fs::path usb = tmp_ / "usb";
  ASSERT_TRUE(save_backup_settings(state_->settings_path, usb.string()));
  auto made = create_backup(*state_, "manual");
  ASSERT_TRUE(made) << made.error();
  // The reply text mentions the external copy only as a suffix, so this confirms it was made
  // before the test looks for it in the folder.
  ASSERT_NE(made->find(" + external"), std::string::npos);
  std::vector<fs::path> copies;
  for (const auto& e : fs::directory_iterator(usb)) copies.push_back(e.path());
  ASSERT_EQ(copies.size(), 1u);
  const std::string name = copies[0].filename().string();
  const auto before = *read_file(copies[0]);
  // The last two names belong to no file on the drive; they are refused for having the form of a
  // temporary copy and of a backup.
  const std::string targets[] = {
      copies[0].string(),
      "file://" + copies[0].string(),
      (usb / ".." / "usb" / name).string(),
      (usb / (name + ".tmp-abc123")).string(),
      (usb / "morva-20990101-000000-manual.db").string(),
  };
  for (const auto& t : targets) EXPECT_EQ(export_to(t), Reply::error(kExportOverOwnFile)) << t;
  EXPECT_EQ(*read_file(copies[0]), before);
  EXPECT_FALSE(fs::exists(usb / "morva-20990101-000000-manual.db"));
  // The listed external copy still restores.
  EXPECT_EQ(handle_request(test::json_request("restore_backup", json{{"path", copies[0].string()}}.dump()), *state_),
            Reply::json_text("\"ok\""));
  // A sync file beside the backups on the drive is an ordinary target.
  EXPECT_EQ(export_to((usb / "farm.morvasync").string()).kind, Reply::Kind::json);
}

}  // namespace
}  // namespace harvel
