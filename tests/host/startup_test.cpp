/*
 * These tests drive the start-up path in the order a launch needs it: the data folder is chosen,
 * the app state is created in it, and the folder is then claimed for one process. The choice table
 * answers existence questions from a set of paths, while the other tests work on real temporary
 * folders. Claiming takes the state that creation returned, so creation must succeed first. Tests
 * that change the working folder, the environment or the mounts undo that before their first
 * ASSERT, because a failed ASSERT returns at once and would leak the change into later tests.
 */
#include "app/startup.h"
#include "app/ui_lang.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "farms/registry.h"
#include "lib/files.h"
#include "test_support.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;

TEST(ChooseDataDir, FollowsTheFixedOrderOfChoices) {
  struct Case {
    const char* what;
    std::optional<fs::path> exe;
    // The only paths that exist for this case; the predicate built in the loop looks here and
    // never at the disk.
    std::set<fs::path> present;
    std::optional<fs::path> user;
    fs::path expected;
  };
  // The rows go down in priority. In "executable without folder" the bare name has an empty
  // parent, so joining it with the marker gives just "portable.txt", which is in the set; the user
  // folder is still expected, so a marker in the working folder must not count.
  const Case cases[] = {
      {"portable file", "/opt/h/harvel", {"/opt/h/portable.txt"}, "/home/u/.local/share",
       "/opt/h/harvel-data"},
      {"portable wins over existing folder", "/opt/h/harvel",
       {"/opt/h/portable.txt", "/opt/h/harvel-data"}, "/home/u/.local/share", "/opt/h/harvel-data"},
      {"existing folder beside exe", "/opt/h/harvel", {"/opt/h/harvel-data"}, "/home/u/.local/share",
       "/opt/h/harvel-data"},
      {"nothing beside exe", "/opt/h/harvel", {}, "/home/u/.local/share",
       "/home/u/.local/share/app.harvel.farm"},
      {"no executable path", std::nullopt, {"/opt/h/portable.txt"}, "/home/u/.local/share",
       "/home/u/.local/share/app.harvel.farm"},
      {"executable without folder", "harvel", {"portable.txt"}, "/home/u/.local/share",
       "/home/u/.local/share/app.harvel.farm"},
      {"no user folder either", std::nullopt, {}, std::nullopt, "harvel-data"},
  };
  for (const auto& c : cases) {
    DataDirInputs in{c.exe, c.user, [&](const fs::path& p) { return c.present.contains(p); }};
    EXPECT_EQ(choose_data_dir(in), c.expected) << c.what;
  }
}

// The inputs come from the system and only exe_path is replaced, so the existence check under test
// is the real one. The expected harvel-data does not exist yet: the marker alone decides.
TEST(ChooseDataDir, PortableMarkerMayBeAFolderOnDisk) {
  test::TempDir tmp;
  fs::create_directory(tmp / "portable.txt");
  DataDirInputs in = system_data_dir_inputs();
  in.exe_path = tmp / "harvel-farm";
  EXPECT_EQ(choose_data_dir(in), tmp / "harvel-data");
}

TEST(CreateAppState, CreatesFoldersAndStartsWithNoFarm) {
  test::TempDir tmp;
  auto state = create_app_state(tmp / "a" / "harvel-data");
  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(fs::is_directory(tmp / "a" / "harvel-data" / "backups"));
  EXPECT_EQ((*state)->settings_path, tmp / "a" / "harvel-data" / "backup-settings.json");
  // Creation makes folders but no files: settings and registry stay absent until something saves
  // them.
  EXPECT_FALSE(fs::exists((*state)->settings_path));
  EXPECT_FALSE(fs::exists(tmp / "a" / "harvel-data" / "farms.json"));
  EXPECT_FALSE(**(*state)->db.lock());
  EXPECT_FALSE(**(*state)->current_farm.lock());

  // An existing folder is reused unchanged.
  test::write_file(tmp / "a" / "harvel-data" / "keep.txt", "x");
  // The first state is still alive here, so creating a second one on the same folder must succeed;
  // exclusion comes only with claim_data_dir.
  ASSERT_TRUE(create_app_state(tmp / "a" / "harvel-data"));
  EXPECT_TRUE(fs::exists(tmp / "a" / "harvel-data" / "keep.txt"));
}

// A folder that cannot be created or written is caught at start-up, never later, and
// named with the system's reason; nothing is made elsewhere instead.
TEST(CreateAppState, RefusesAFolderThatCannotBeCreatedOrWritten) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& tmp)> prepare;
    fs::path data_dir;  // under the test's folder
    // Differs from data_dir when the obstacle is deeper: the second row passes "d" but the refusal
    // must name "d/backups".
    fs::path named;     // the folder the refusal names, under the test's folder
    const char* reason;
  };
  // The reason tells the obstacles apart: a file standing where the folder should be gives error
  // 17, while a file used as a parent gives error 20.
  const Case cases[] = {
      {"a file in the way of the data folder", [](const fs::path& t) { test::write_file(t / "harvel-data", "not a folder"); },
       "harvel-data", "harvel-data", "File exists (os error 17)"},
      {"a file in the way of its backups folder",
       [](const fs::path& t) {
         fs::create_directory(t / "d");
         fs::permissions(t / "d", fs::perms::all);  // writable by the user who runs the check
         test::write_file(t / "d" / "backups", "");
       },
       "d", "d/backups", "File exists (os error 17)"},
      {"a file in the way of a parent", [](const fs::path& t) { test::write_file(t / "plain", ""); },
       "plain/harvel-data", "plain/harvel-data", "Not a directory (os error 20)"},
      {"a read-only data folder",
       [](const fs::path& t) {
         // The subfolder is made before write permission is taken away. As both folders already
         // exist, there is nothing left to create, and only an attempt to write can reveal the
         // problem.
         fs::create_directories(t / "ro" / "backups");
         fs::permissions(t / "ro", test::kReadOnly);
       },
       "ro", "ro", "Permission denied (os error 13)"},
      {"a read-only backups folder",
       [](const fs::path& t) {
         fs::create_directories(t / "d" / "backups");
         // The outer folder stays writable so that the refusal can come only from backups.
         fs::permissions(t / "d", fs::perms::all);
         fs::permissions(t / "d" / "backups", test::kReadOnly);
       },
       "d", "d/backups", "Permission denied (os error 13)"},
      {"a read-only home folder",
       [](const fs::path& t) {
         fs::create_directory(t / "home");
         fs::permissions(t / "home", test::kReadOnly);
       },
       "home/.local/share/app.harvel.farm", "home/.local/share/app.harvel.farm", "Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    test::TempDir tmp;
    c.prepare(tmp.path());
    // Taken after prepare, so the later comparison shows only what create_app_state itself left
    // behind.
    const auto before = test::names_in(tmp.path());
    // Root ignores permission bits, so under root the read-only rows would succeed instead of
    // being refused.
    auto state = test::as_ordinary_user([&] { return create_app_state(tmp / c.data_dir); });
    ASSERT_FALSE(state) << c.what;
    // For the second row this is the prefix, the temporary path ending in /d/backups, then ": File
    // exists (os error 17)".
    EXPECT_EQ(state.error(), kFolderUnwritable + (tmp / c.named).string() + ": " + c.reason) << c.what;
    EXPECT_EQ(test::names_in(tmp.path()), before) << c.what;
    EXPECT_FALSE(fs::exists("harvel-data")) << c.what;  // no fallback in the working folder
  }
}

TEST(CreateAppState, NamesARelativeDataFolderInFull) {
  // No home folder at all: "harvel-data" in the working folder, here a read-only one.
  test::TempDir tmp;
  fs::create_directory(tmp / "cwd");
  fs::permissions(tmp / "cwd", test::kReadOnly);
  // The working folder belongs to the whole process, so it is saved here and put back before
  // anything is asserted.
  const fs::path cwd = fs::current_path();
  fs::current_path(tmp / "cwd");
  auto state = test::as_ordinary_user([] { return create_app_state("harvel-data"); });
  fs::current_path(cwd);
  ASSERT_FALSE(state);
  // A relative path went in, yet the message must hold the absolute one, since "harvel-data" alone
  // would not tell the user where to look.
  EXPECT_EQ(state.error(), kFolderUnwritable + (tmp / "cwd" / "harvel-data").string() + ": Permission denied (os error 13)");
}

TEST(CreateAppState, RefusesAFolderOnAReadOnlyDisk) {
  test::TempDir tmp;
  fs::create_directories(tmp / "disk" / "harvel-data" / "backups");
  // Mounting normally needs privileges, so a refusal skips the test rather than failing it.
  if (::mount("tmpfs", (tmp / "disk").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  // No change of user is needed here, because a read-only mount refuses writes even from root. The
  // result is kept and checked only after unmounting.
  auto state = create_app_state(tmp / "disk");
  ::umount2((tmp / "disk").c_str(), MNT_DETACH);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), kFolderUnwritable + (tmp / "disk").string() + ": Read-only file system (os error 30)");
}

TEST(CreateAppState, LeavesNoTraceOfItsWritingCheck) {
  test::TempDir tmp;
  fs::create_directories(tmp / "d" / "backups");
  ASSERT_TRUE(create_app_state(tmp / "d"));
  // An exact list, so any probe file left beside backups fails the test; the next check covers the
  // inside of backups.
  EXPECT_EQ(test::names_in(tmp / "d"), std::vector<std::string>{"backups"});
  EXPECT_TRUE(fs::is_empty(tmp / "d" / "backups"));
}

// Without HOME the account's own home folder is taken, as the system records it.
TEST(SystemDataDirInputs, WithoutHomeTakeTheAccountsHomeFolder) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  // An empty optional means the variable was not set, which differs from set but empty; only
  // variables that had a value are set again.
  Saved saved[] = {{"HOME", {}}, {"XDG_DATA_HOME", {}}};
  // The value is copied into a string because the pointer from getenv may not survive the unsetenv
  // calls below.
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  // Read while both variables are unset; the environment is restored straight afterwards.
  const DataDirInputs in = system_data_dir_inputs();
  for (const auto& s : saved)
    if (s.value) ::setenv(s.name, s.value->c_str(), 1);
  const passwd* pw = getpwuid(getuid());
  ASSERT_TRUE(pw && pw->pw_dir && *pw->pw_dir);
  EXPECT_EQ(in.user_data_dir, fs::path(pw->pw_dir) / ".local" / "share");
}

// Claims the folder in a process of its own, as a second program would; gives the error text or "ok".
std::string claim_in_other_process(const std::filesystem::path& dir) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    auto state = create_app_state(dir);
    // A failed creation is passed on as the claim's error, so the parent gets one text whichever
    // step refused.
    auto claimed = state ? claim_data_dir(**state) : Result<void>(std::unexpected(state.error()));
    std::string text = claimed ? "ok" : claimed.error();
    (void)!write(pipe_fds[1], text.data(), text.size());
    // Leaves without running destructors or exit handlers inherited from the parent, and keeps the
    // child from carrying on into the remaining tests.
    _exit(0);
  }
  // The parent must drop its own write end, otherwise read never reports end of file and the loop
  // below hangs.
  close(pipe_fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  // Waits only after the pipe is drained, so the child cannot be stuck writing, and reaps it so
  // that no zombie remains.
  waitpid(pid, nullptr, 0);
  return out;
}

TEST(ClaimDataDir, ASecondProgramOnTheSameFolderRefusesToStart) {
  test::TempDir tmp, other;
  auto state = create_app_state(tmp.path());
  ASSERT_TRUE(state);
  ASSERT_TRUE(claim_data_dir(**state));
  EXPECT_EQ(claim_in_other_process(tmp.path()),
            "another copy of Harvel Farm is already using the data folder " + tmp.path().string());
  // The claim is per folder: the one still held on tmp does not hinder another folder.
  EXPECT_EQ(claim_in_other_process(other.path()), "ok");
  (*state)->data_lock.reset();  // the first program ends
  EXPECT_EQ(claim_in_other_process(tmp.path()), "ok");
}

TEST(ClaimDataDir, RemovesWhatKilledWritesLeftAndNothingElse) {
  test::TempDir tmp;
  auto state = *create_app_state(tmp.path());
  // The registry is saved before the claim because the farm files listed in it decide which
  // database leftovers are removed: farm-2.db.tmp-Zz0011 goes, while farm-3.db.tmp-Zz0011 stays as
  // no farm uses that file.
  ASSERT_TRUE(save_registry(tmp.path(), Registry{{Farm{1, "a", "morva.db"}, Farm{2, "b", "farm-2.db"}}, 1}));
  const char* leftovers[] = {"farms.json.tmp-Ab12Cd", "backup-settings.json.tmp-x9Y8z7", "ui-lang.tmp-q1W2e3",
                             "write-probe.tmp-Pr0be1", "backups/write-probe.tmp-Pr0be2",
                             "farm-2.db.tmp-Zz0011",
                             "farm-2.db.tmp-Zz0011-journal",
                             "backups/morva-20250101-000000-daily.db.tmp",
                             "backups/farm-2-20250101-000000-close.db.tmp-journal"};
  // Near misses: "farms.json.tmp" lacks the dash and suffix, "notes" is not a name the program
  // writes, and farm-9 is not registered. Finished files such as the daily backup must survive
  // too.
  const char* kept[] = {"farms.json.tmp", "notes.tmp-Ab12Cd", "backups/write-probe.tmp", "ui-lang", "farm-3.db.tmp-Zz0011", "morva.db.bad", "backups/morva-20250101-000000-daily.db",
                        "backups/farm-9-20250101-000000-daily.db.tmp"};
  for (const char* f : leftovers) test::write_file(tmp / f, "x");
  for (const char* f : kept) test::write_file(tmp / f, "x");
  ASSERT_TRUE(claim_data_dir(*state));
  for (const char* f : leftovers) EXPECT_FALSE(std::filesystem::exists(tmp / f)) << f;
  for (const char* f : kept) EXPECT_TRUE(std::filesystem::exists(tmp / f)) << f;
}

// The language the window speaks before any page: what the page last set, and
// nothing from a file that holds anything else.
TEST(UiLang, KeepsOnlyTheInterfaceLanguages) {
  struct Case {
    const char* file;  // the file's bytes; null: no file
    std::optional<std::string> read;
  };
  // The line break at the end is optional, but anything after it voids the whole file: "fr\n\nar"
  // gives nothing rather than "fr". "en" is not accepted either.
  const Case cases[] = {
      {nullptr, std::nullopt}, {"ar\n", "ar"},     {"fr\n", "fr"},          {"fr", "fr"},
      {"en\n", std::nullopt}, {"", std::nullopt}, {"fr\n\nar", std::nullopt}, {"frrrrrrrrrrrrrrrrrrr", std::nullopt},
  };
  for (const auto& c : cases) {
    test::TempDir tmp;
    if (c.file) test::write_file(tmp / kUiLangFile, c.file);
    EXPECT_EQ(stored_ui_lang(tmp.path()), c.read) << (c.file ? c.file : "(none)");
  }
}

TEST(UiLang, StoresWhatThePageSetsAndRefusesTheRest) {
  test::TempDir tmp;
  // "ar" comes twice to show that storing the value already held succeeds as well.
  for (const char* lang : {"fr", "ar", "ar"}) {
    ASSERT_TRUE(store_ui_lang(tmp.path(), lang));
    EXPECT_EQ(stored_ui_lang(tmp.path()), lang);
  }
  EXPECT_EQ(store_ui_lang(tmp.path(), "en"), err_text("unknown interface language: en"));
  EXPECT_EQ(store_ui_lang(tmp.path(), ""), err_text("unknown interface language: "));
  // Both refusals must leave the earlier choice in place, so the last good value is still read.
  EXPECT_EQ(stored_ui_lang(tmp.path()), "ar");
  // A folder that cannot be written keeps nothing and says why.
  EXPECT_FALSE(store_ui_lang(tmp / "missing", "fr"));
  // The failed store must not create the missing folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(tmp / "missing"));
}

}  // namespace
}  // namespace harvel
