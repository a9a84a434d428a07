// Kills a child process with SIGKILL at random points of a backup, an external
// copy, a farm-list save and a restore, then checks what a restart would find.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <random>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "backup/create_backup.h"
#include "backup/db_copy.h"
#include "backup/restore.h"
#include "farm_fixture.h"
#include "farms/registry.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

constexpr int kRounds = 20;

// Runs `body` in a child process; kills it after `delay` unless it ended first.
// True when the kill cut it short.
bool run_and_kill(const std::function<void()>& body, std::chrono::microseconds delay) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    body();
    _exit(0);
  }
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

std::chrono::microseconds time_of(const std::function<void()>& body) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

std::shared_ptr<AppState> state_in(const fs::path& dir) {
  auto s = create_app_state(dir);
  if (!s) _exit(3);
  return *s;
}

// A farm of a few megabytes so each phase of a copy lasts long enough to be hit.
void make_template(const fs::path& dir) {
  fs::create_directories(dir / "backups");
  test::make_farm_file(dir / "morva.db",
                       "INSERT INTO settings (key, value) VALUES ('marker', 'old');"
                       "CREATE TABLE ballast (b BLOB);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                       "INSERT INTO ballast SELECT randomblob(3000) FROM n;");
  ASSERT_TRUE(save_registry(dir, Registry{{Farm{1, "Ferme", "morva.db"}}, 1}));
}

void copy_dir(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// What a restart finds: an intact farm with one of the allowed markers, and
// every file with a backup name passing the check.
void expect_consistent(const fs::path& dir, const std::vector<fs::path>& backup_dirs,
                       std::initializer_list<const char*> markers, const std::string& what) {
  {
    auto db = open_farm_db(dir / "morva.db");
    ASSERT_TRUE(db) << what << ": " << db.error();
    EXPECT_TRUE(check_integrity(db->get())) << what;
  }
  std::string marker = test::query_text(dir / "morva.db", "SELECT value FROM settings WHERE key='marker'");
  EXPECT_TRUE(std::find(markers.begin(), markers.end(), marker) != markers.end()) << what << ": " << marker;
  for (const auto& folder : backup_dirs) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      std::string name = e.path().filename();
      if (!is_backup_name(name, "morva-")) continue;
      auto ok = verify_backup(e.path());
      EXPECT_TRUE(ok) << what << ": " << name << ": " << (ok ? "" : ok.error());
    }
  }
}

class Crash : public ::testing::Test {
 protected:
  void SetUp() override { make_template(tmp_ / "template"); }
  fs::path work() const { return tmp_ / "work"; }

  // Times `body` once on a fresh copy, then kills it at spread-out points.
  template <class Check>
  void kill_during(const std::function<void()>& body, Check check, const std::function<void()>& prepare = [] {}) {
    copy_dir(tmp_ / "template", work());
    prepare();
    auto full = time_of(body);
    std::mt19937 rng(12345);
    int cut = 0;
    for (int round = 0; round < kRounds; ++round) {
      copy_dir(tmp_ / "template", work());
      prepare();
      // Points spread over the whole run, a little beyond it to include the end.
      std::uniform_int_distribution<long> pick(0, full.count() * 11 / 10);
      cut += run_and_kill(body, std::chrono::microseconds(pick(rng)));
      check("round " + std::to_string(round));
    }
    std::cout << "[ killed   ] " << cut << " of " << kRounds << " runs cut short (a full run: " << full.count()
              << " us)\n";
  }

  TempDir tmp_;
};

TEST_F(Crash, BackupAndExternalCopyNeverLeaveABrokenBackupOrFarm) {
  fs::path ext = tmp_ / "ext";
  auto prepare = [&] {
    fs::remove_all(ext);
    ASSERT_TRUE(save_backup_settings(work() / "backup-settings.json", ext.string()));
  };
  auto body = [&] {
    auto state = state_in(work());
    if (!open_farm(*state, 1)) _exit(4);  // makes the day's backup
    test::exec_open(*state, "UPDATE settings SET value='new' WHERE key='marker';");
    for (int i = 0; i < 3; ++i)
      if (!create_backup(*state, "manual", {std::time(nullptr) + i, {}})) _exit(5);
  };
  kill_during(body, [&](const std::string& what) {
    expect_consistent(work(), {work() / "backups", ext}, {"old", "new"}, what);
    EXPECT_EQ(load_registry(work()), (Registry{{Farm{1, "Ferme", "morva.db"}}, 1})) << what;
  }, prepare);
}

TEST_F(Crash, FarmListSaveLeavesTheOldOrTheNewList) {
  auto body = [&] {
    auto state = state_in(work());
    for (int i = 0; i < 50; ++i)
      if (!rename_farm(*state, 1, i % 2 ? "B" : "A")) _exit(4);
  };
  kill_during(body, [&](const std::string& what) {
    auto text = read_file(work() / "farms.json");
    ASSERT_TRUE(text) << what;
    auto reg = registry_from_text(*text);
    ASSERT_TRUE(reg) << what << ": " << *text;
    ASSERT_EQ(reg->farms.size(), 1u) << what;
    std::string name = reg->farms[0].name;
    EXPECT_TRUE(name == "Ferme" || name == "A" || name == "B") << what << ": " << name;
  });
}

TEST_F(Crash, RestoreLeavesTheOldOrTheRestoredContent) {
  // A backup holding "new" in the template's backups folder.
  {
    auto state = state_in(tmp_ / "template");
    ASSERT_TRUE(open_farm(*state, 1));
    test::exec_open(*state, "UPDATE settings SET value='new' WHERE key='marker';");
    auto m = create_backup(*state, "manual", {std::time(nullptr) - 3600, {}});
    ASSERT_TRUE(m) << m.error();
    test::exec_open(*state, "UPDATE settings SET value='old' WHERE key='marker';");
    auto db = state->db.lock();
    (*db)->reset();
  }
  for (const auto& e : fs::directory_iterator(tmp_ / "template" / "backups"))
    if (!e.path().filename().string().ends_with("-manual.db")) fs::remove(e.path());
  auto body = [&] {
    auto state = state_in(work());
    if (!open_farm(*state, 1)) _exit(4);
    auto listed = list_backups(*state);
    if (!listed) _exit(5);
    for (const auto& e : *listed)
      if (e.name.ends_with("-manual.db") && !restore_backup(*state, e.path)) _exit(6);
  };
  kill_during(body, [&](const std::string& what) {
    expect_consistent(work(), {work() / "backups"}, {"old", "new"}, what);
  });
}

}  // namespace
}  // namespace harvel
