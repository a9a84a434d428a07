#include "backup/backup_commands.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "farm_fixture.h"
#include "backup/current_farm.h"
#include "app/command_table.h"
#include "child_run.h"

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

// Another program rewrites the chosen backup while it is restored into the open
// farm: page 1 first (so the engine's cache of the checked file no longer counts),
// then the rest from the end, while the restore reads from the start. Whatever the
// timing, the restore answers ok over the whole backup (either version) or fails
// with the farm as it was. In a child process: a damaged farm must not reach the
// test program's other cases.
TEST_F(BackupCommands, ABackupRewrittenWhileItIsRestoredNeverLeavesTheFarmDamaged) {
  // Two versions of the backup, their pages laid out differently.
  auto version = [&](const char* marker, int row_bytes, std::time_t at) {
    exec_open(*state_, std::string("DROP TABLE IF EXISTS filler; CREATE TABLE filler (x);"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                           std::to_string(3'000'000 / row_bytes) + ") INSERT INTO filler SELECT randomblob(" +
                           std::to_string(row_bytes) + ") FROM n; UPDATE settings SET value = '" + marker +
                           "' WHERE key = 'marker';");
    return backup_at(at);
  };
  const std::string chosen = version("a", 1000, 1000000000);
  const std::string other = version("b", 700, 1000000100);
  const std::string bytes_a = *read_file(chosen);
  std::string bytes_b = *read_file(other);
  // Its own change counter, as a program that rewrote the file would leave one.
  for (std::size_t at : {24u, 92u}) bytes_b[at + 3] = static_cast<char>(bytes_a[at + 3] + 1);
  set_marker("now");

  auto run = measure::in_child([&]() -> std::string {
    for (int trial = 0; trial < 12; ++trial) {
      write_file(chosen, bytes_a);
      set_marker("now");
      int watch = ::inotify_init1(IN_CLOEXEC);
      ::inotify_add_watch(watch, backups().c_str(), IN_MOVED_TO);
      // The copy starts once the "before-restore" backup has its name.
      std::thread rewriter([&] {
        alignas(inotify_event) char events[4096];
        for (bool seen = false; !seen;) {
          pollfd p{watch, POLLIN, 0};
          if (::poll(&p, 1, 30000) <= 0) return;
          ssize_t n = ::read(watch, events, sizeof events);
          for (ssize_t at = 0; at < n;) {
            auto* e = reinterpret_cast<inotify_event*>(events + at);
            if (e->len && std::string_view(e->name).ends_with("-before-restore.db")) seen = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
          }
        }
        int fd = ::open(chosen.c_str(), O_WRONLY | O_CLOEXEC);
        const std::size_t page = 4096, pages = bytes_b.size() / page;
        (void)::pwrite(fd, bytes_b.data(), page, 0);
        for (std::size_t k = pages; k-- > 1;) {
          (void)::pwrite(fd, bytes_b.data() + k * page, page, static_cast<off_t>(k * page));
          std::this_thread::sleep_for(std::chrono::microseconds(40));
        }
        ::close(fd);
      });
      Reply r = call("restore_backup", {{"path", chosen}});
      rewriter.join();
      ::close(watch);
      const std::string check = query_open(*state_, "PRAGMA integrity_check");
      const std::string now = marker();
      const std::string seen =
          "trial " + std::to_string(trial) + ": " + r.body + ", farm " + check.substr(0, 120) + ", marker " + now;
      if (check != "ok") return seen;
      if (r.kind == Reply::Kind::json && now != "a" && now != "b") return seen;
      if (r.kind != Reply::Kind::json && now != "now") return seen;
    }
    return "";
  });
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.answer, "");
}

// The chosen backup is spared by every retention the restore sets off, and one that
// is gone since the list was shown is named as gone, not as another farm's.
TEST_F(BackupCommands, ABackupGoneSinceItWasListedIsNamedAsGone) {
  set_marker("kept");
  std::string first = backup_at(1000000000);
  std::string second = backup_at(1000000100);
  fs::remove(first);
  EXPECT_EQ(call("restore_backup", {{"path", first}}), Reply::error("this backup no longer exists"));
  // In the external folder too.
  TempDir external;
  ASSERT_TRUE(save_backup_settings(state_->settings_path, external.path().string()));
  const std::string copied = (external / fs::path(second).filename()).string();
  fs::copy_file(second, copied);
  fs::remove(copied);
  EXPECT_EQ(call("restore_backup", {{"path", copied}}), Reply::error("this backup no longer exists"));
  EXPECT_EQ(marker(), "kept");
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
      // Named as the farm's backups are, where they are, but not there (pruned since it was listed).
      {(backups() / "morva-20990101-000000-manual.db").string(), "this backup no longer exists"},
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
