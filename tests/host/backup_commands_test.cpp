#include "backup/backup_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "farm_fixture.h"
#include "backup/current_farm.h"
#include "app/command_table.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using test::exec_open;
using test::json_request;
using test::query_open;
using test::TempDir;
using test::write_file;

class BackupCommands : public test::OpenFarm {
 protected:
  json ok(const std::string& name, const json& args = json::object()) {
    Reply r = call(name, args);
    EXPECT_EQ(r.kind, Reply::Kind::json) << name << ": " << r.body;
    return r.kind == Reply::Kind::json ? json::parse(r.body) : json();
  }
  std::string marker() { return query_open(*state_, "SELECT value FROM settings WHERE key='marker'"); }
  void set_marker(const std::string& v) { exec_open(*state_, "UPDATE settings SET value='" + v + "' WHERE key='marker';"); }
  // A backup of the current content under a chosen time; gives its path text.
  std::string backup_at(std::time_t t, const char* kind = "manual") {
    auto m = create_backup(*state_, kind, {t, {}});
    EXPECT_TRUE(m) << m.error();
    return m ? m->substr(0, m->find(' ')) : "";
  }
};

TEST_F(BackupCommands, BackupNowRepliesWithThePath) {
  json m = ok("backup_now");
  ASSERT_TRUE(m.is_string());
  std::string path = m;
  EXPECT_TRUE(path.starts_with(backups().string() + "/morva-")) << path;
  EXPECT_TRUE(path.ends_with("-manual.db"));
  EXPECT_TRUE(fs::exists(path));
}

// A backups folder that cannot be written while the program runs is named with
// the system's reason, as start-up names it, and nothing is left in it.
TEST_F(BackupCommands, BackupNowNamesABackupsFolderItCannotWrite) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& folder)> prepare;
    const char* reason;
  };
  const Case cases[] = {
      {"a file in its place",
       [](const fs::path& f) {
         fs::remove_all(f);
         write_file(f, "not a folder");
       },
       "File exists (os error 17)"},
      {"a read-only folder", [](const fs::path& f) { fs::permissions(f, test::kReadOnly); }, "Permission denied (os error 13)"},
      {"a folder gone", [](const fs::path& f) { fs::remove_all(f); }, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::permissions(backups(), fs::perms::owner_all, ec);
    fs::remove_all(backups());
    fs::create_directories(backups());
    ok("backup_now");
    c.prepare(backups());
    const auto before = test::names_in(backups());
    // As an ordinary user: root writes in a read-only folder.
    Reply r = test::as_ordinary_user([&] { return call("backup_now"); });
    EXPECT_EQ(r, Reply::error(kFolderUnwritable + backups().string() + ": " + c.reason));
    EXPECT_EQ(test::names_in(backups()), before);
  }
  std::error_code ec;
  fs::permissions(backups(), fs::perms::owner_all, ec);
}

TEST_F(BackupCommands, ListGivesTheOpenFarmsBackupsNewestFirstInternalBeforeExternal) {
  TempDir ext;
  backup_at(1000000000);
  ASSERT_TRUE(save_backup_settings(state_->settings_path, ext.path().string()));
  backup_at(1000000100);
  write_file(backups() / "farm-2-20250101-000000-daily.db", "x");
  write_file(backups() / "morva-notes.db", "x");
  json list = ok("list_backups");
  ASSERT_EQ(list.size(), 3u);
  std::string newer = backup_file_name("morva-", 1000000100, "manual");
  std::string older = backup_file_name("morva-", 1000000000, "manual");
  EXPECT_EQ(list[0]["name"], newer);
  EXPECT_EQ(list[0]["location"], "internal");
  EXPECT_EQ(list[0]["path"], (backups() / newer).string());
  EXPECT_EQ(list[0]["size"], fs::file_size(backups() / newer));
  EXPECT_EQ(list[1]["name"], newer);
  EXPECT_EQ(list[1]["location"], "external");
  EXPECT_EQ(list[1]["path"], (ext / newer).string());
  EXPECT_EQ(list[2]["name"], older);
  EXPECT_EQ(call("list_backups").body.substr(0, 9), R"([{"name":)");
  // The external folder gone: only internal entries, no error.
  fs::remove_all(ext.path());
  EXPECT_EQ(ok("list_backups").size(), 2u);
  close_current_farm(*state_);
  EXPECT_EQ(call("list_backups"), Reply::error("no farm open"));
}

TEST_F(BackupCommands, RestoreBringsBackTheBackupAndKeepsTheBefore) {
  set_marker("first");
  std::string first = backup_at(1000000000);
  set_marker("second");
  std::string second = backup_at(1000000100);
  set_marker("now");
  // The older of two backups: the before-restore retention must spare it.
  EXPECT_EQ(ok("restore_backup", {{"path", first}}), "ok");
  EXPECT_EQ(marker(), "first");
  EXPECT_TRUE(fs::exists(first));
  json list = ok("list_backups");
  ASSERT_GE(list.size(), 1u);
  std::string newest = list[0]["name"];
  EXPECT_TRUE(newest.ends_with("-before-restore.db")) << newest;
  EXPECT_EQ(test::query_text(list[0]["path"].get<std::string>(), "SELECT value FROM settings WHERE key='marker'"), "now");
  // The connection was reopened with the farm settings and is usable.
  EXPECT_EQ(query_open(*state_, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_open(*state_, "PRAGMA foreign_keys"), "1");
  set_marker("after");
  EXPECT_EQ(marker(), "after");
}

TEST_F(BackupCommands, RestoreRefusesWhatItMayNotTouch) {
  set_marker("kept");
  std::string good = backup_at(1000000000);
  fs::path damaged = backups() / backup_file_name("morva-", 1000000200, "manual");
  write_file(damaged, std::string(4096, 'x'));
  TempDir elsewhere;
  fs::copy_file(good, elsewhere / "copy.db");
  auto count = [&] { return std::distance(fs::directory_iterator(backups()), fs::directory_iterator()); };
  auto before = count();
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {damaged.string(), "file is not a database"},
      {(elsewhere / "copy.db").string(), "not a backup of the open farm"},
      {(backups() / "morva-20990101-000000-manual.db").string(), "not a backup of the open farm"},
      {backups().string() + "/../backups/" + fs::path(good).filename().string(), "not a backup of the open farm"},
      {(tmp_ / "morva.db").string(), "not a backup of the open farm"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("restore_backup", {{"path", c.path}}), Reply::error(c.error)) << c.path;
  EXPECT_EQ(count(), before);  // not even a before-restore backup
  EXPECT_EQ(marker(), "kept");
  EXPECT_EQ(call("restore_backup", json::object()),
            Reply::error("invalid args `path` for command `restore_backup`: command restore_backup missing required key path"));
  close_current_farm(*state_);
  EXPECT_EQ(call("restore_backup", {{"path", good}}), Reply::error("no farm open"));
}

TEST_F(BackupCommands, RestoreWhoseReopeningFailsLeavesTheFarmRecordedWithoutConnection) {
  std::string good = backup_at(1000000000);
  // Record the farm under another file that cannot be opened as a database.
  {
    auto farm = state_->current_farm.lock();
    (**farm)->file = "x.db";
  }
  write_file(tmp_ / "x.db", std::string(4096, 'x'));
  fs::path listed = backups() / ("x-" + fs::path(good).filename().string().substr(6));
  fs::copy_file(good, listed);
  Reply r = call("restore_backup", {{"path", listed.string()}});
  EXPECT_EQ(r, Reply::error("file is not a database"));
  EXPECT_FALSE(*state_->db.lock().value());
  EXPECT_TRUE(state_->current_farm.lock().value()->has_value());
  EXPECT_EQ(call("db_select", {{"sql", "SELECT 1"}, {"params", json::array()}}), Reply::error("database not open"));
}

TEST_F(BackupCommands, PathsAndExternalFolderSetting) {
  json paths = ok("get_paths");
  EXPECT_EQ(paths, (json{{"dataDir", tmp_.path().string()}, {"backupDir", backups().string()}, {"externalDir", nullptr}}));
  EXPECT_EQ(call("get_paths").body.find("{\"backupDir\""), 0u);
  EXPECT_EQ(ok("set_external_dir", {{"dir", "/no/such/folder"}}), nullptr);
  EXPECT_EQ(*read_file(state_->settings_path), "{\n  \"external_dir\": \"/no/such/folder\"\n}");
  EXPECT_EQ(ok("get_paths")["externalDir"], "/no/such/folder");
  EXPECT_EQ(ok("set_external_dir", {{"dir", nullptr}}), nullptr);
  EXPECT_EQ(ok("get_paths")["externalDir"], nullptr);
  EXPECT_EQ(call("set_external_dir", {{"dir", 5}}),
            Reply::error("invalid args `dir` for command `set_external_dir`: invalid type: integer `5`, expected a string"));
  // A folder that does not exist yet is created by the next backup.
  fs::path later = tmp_ / "later" / "ext";
  ok("set_external_dir", {{"dir", later.string()}});
  EXPECT_TRUE(ok("backup_now").get<std::string>().ends_with(" + external"));
  EXPECT_EQ(std::distance(fs::directory_iterator(later), fs::directory_iterator()), 1);
}

TEST(BackupPaths, PathThatIsNotUnicodeIsRefused) {
  TempDir tmp;
  auto state = create_app_state(tmp / "d\xff");
  ASSERT_TRUE(state);
  EXPECT_EQ(handle_request(json_request("get_paths"), **state), Reply::error("path contains invalid UTF-8 characters"));
}

}  // namespace
}  // namespace harvel
