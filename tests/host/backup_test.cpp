/*
 * Checks how farm backups are named, written, verified, pruned and repeated daily. Names and
 * settings are tested as plain text, and retention on folders of dummy files, since it goes by
 * names alone. The later tests use a farm that is really open: create_backup copies it into the
 * backups folder, copies the result to an external folder if the settings name one, and prunes
 * each folder, while its message tells the path and how the external copy went. Those tests pass
 * in the time, so the file names are known beforehand, and change the shared state's connection,
 * current farm or settings file between calls.
 */
#include "backup/create_backup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <thread>

#include "backup/auto_backup.h"
#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "backup/db_copy.h"
#include "backup/retention.h"
#include "child_run.h"
#include "farm_fixture.h"
#include "backup/current_farm.h"

namespace harvel {
namespace {
using test::error_of;
namespace fs = std::filesystem;
using test::exec_open;
using test::OpenFarm;
using test::names_in;
using test::query_text;
using test::TempDir;
using test::write_file;

// A fixed local time: 14 January 2025, 18:30:05.
std::time_t local_time(int year, int mon, int day, int h, int m, int s) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2025 becomes 125 and January 0.
  t.tm_year = year - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  // A negative value lets mktime work out whether daylight saving time applies on that date. With
  // 0, a summer time could come out an hour off in zones that have it.
  t.tm_isdst = -1;
  // mktime reads the fields as local time, and backup names are written in local time too, so the
  // expected names hold in whatever zone the tests run.
  return std::mktime(&t);
}

TEST(BackupNames, PrefixNameAndTest) {
  EXPECT_EQ(prefix_for_file("morva.db"), "morva-");
  EXPECT_EQ(prefix_for_file("farm-3.db"), "farm-3-");
  // Repeated .db endings are all stripped, not just the last one.
  EXPECT_EQ(prefix_for_file("x.db.db"), "x-");
  EXPECT_EQ(backup_file_name("farm-3-", local_time(2025, 1, 14, 18, 30, 5), "daily"),
            "farm-3-20250114-183005-daily.db");
  struct Case {
    const char* name;
    const char* prefix;
    bool ok;
  };
  // The accepted rows have the prefix, then eight digits, and end in .db; what stands between the
  // date and the ending is free. The prefix carries its dash, which is what keeps farm-30 apart
  // from farm-3. Digits must be ASCII: the row with the two escaped bytes is refused, as is a name
  // that still ends in .tmp.
  const Case cases[] = {
      {"farm-3-20250114-183005-daily.db", "farm-3-", true},
      {"farm-3-20250114.db", "farm-3-", true},
      {"farm-30-20250114-183005-daily.db", "farm-3-", false},
      {"farm-3-backup.db", "farm-3-", false},
      {"morva-notes.db", "morva-", false},
      {"morva-2025011x-000000-manual.db", "morva-", false},
      {"morva-20250114-000000-manual.db.tmp", "morva-", false},
      {"morva-2025011\xd9\xa0-000000-manual.db", "morva-", false},
      {"morva-20250114", "morva-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_backup_name(c.name, c.prefix), c.ok) << c.name;
}

TEST(BackupSettings, ParseAndPrettyForm) {
  struct Case {
    const char* text;
    std::optional<std::string> dir;
  };
  // Whatever is not one well-formed object with a text under external_dir reads as no folder,
  // without an error. That covers a repeated key, text after the object, a missing brace, a byte
  // order mark and a number as the value; unknown keys and surrounding blanks are accepted.
  const Case cases[] = {
      {R"({"external_dir": "/media/usb/b"})", "/media/usb/b"},
      {R"( {"other": 1, "external_dir": "/x"} )", "/x"},
      {R"({"external_dir": null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"external_dir": 3})", std::nullopt},
      {R"({"external_dir": "/a", "external_dir": "/b"})", std::nullopt},
      {R"({"external_dir": "/a"} x)", std::nullopt},
      {R"({"external_dir": "/a")", std::nullopt},
      {"\xEF\xBB\xBF{\"external_dir\": \"/a\"}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(backup_settings_from_text(c.text), c.dir) << c.text;
  EXPECT_EQ(backup_settings_to_text(std::nullopt), "{\n  \"external_dir\": null\n}");
  // Quotes are escaped, but letters outside ASCII are written as they are.
  EXPECT_EQ(backup_settings_to_text("/media/مفتاح \"b\""), "{\n  \"external_dir\": \"/media/مفتاح \\\"b\\\"\"\n}");
}

TEST(Retention, KeepsTheTwoNewestOfEachFarm) {
  // `files` are created, `protect` are the names the pruning must spare, and `left` is what must
  // remain. `left` is compared as a list, so its order counts as well as its content.
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> protect;
    std::vector<std::string> left;
  };
  // Files are ranked by name, which is by time and then by kind: in the same second close sorts
  // before daily and manual, so close goes. A protected file stays even outside the two newest, so
  // three can remain; one that is already among them adds nothing, and five files with the newest
  // protected still end as two. Leftovers go only under known endings: .tmp, its -journal, -wal
  // and -shm, or a dash and six letters or digits. Five such characters or -notes are left alone.
  const Case cases[] = {
      {"two stay", {"morva-20250101-000000-daily.db", "morva-20250102-000000-daily.db"}, {},
       {"morva-20250101-000000-daily.db", "morva-20250102-000000-daily.db"}},
      {"third removes the oldest, kinds ignored",
       {"morva-20250101-000000-manual.db", "morva-20250102-000000-close.db", "morva-20250103-000000-daily.db"},
       {},
       {"morva-20250102-000000-close.db", "morva-20250103-000000-daily.db"}},
      {"other prefixes and other names untouched",
       {"morva-20250101-000000-daily.db", "morva-20250102-000000-daily.db", "morva-20250103-000000-daily.db",
        "farm-2-20240101-000000-daily.db", "farm-2-20240102-000000-daily.db", "farm-2-20240103-000000-daily.db",
        "morva-notes.db", "morva-2025011x-000000-manual.db"},
       {},
       {"farm-2-20240101-000000-daily.db", "farm-2-20240102-000000-daily.db", "farm-2-20240103-000000-daily.db",
        "morva-20250102-000000-daily.db", "morva-20250103-000000-daily.db", "morva-2025011x-000000-manual.db",
        "morva-notes.db"}},
      {"same second: kind decides",
       {"morva-20250101-120000-daily.db", "morva-20250101-120000-close.db", "morva-20250101-120000-manual.db"},
       {},
       {"morva-20250101-120000-daily.db", "morva-20250101-120000-manual.db"}},
      {"clock set back: the file just written stays",
       {"morva-20240101-000000-manual.db", "morva-20250102-000000-daily.db", "morva-20250103-000000-daily.db"},
       {"morva-20240101-000000-manual.db"},
       {"morva-20240101-000000-manual.db", "morva-20250102-000000-daily.db", "morva-20250103-000000-daily.db"}},
      {"restore source is the older file",
       {"morva-20250101-000000-daily.db", "morva-20250102-000000-daily.db", "morva-20250103-000000-before-restore.db"},
       {"morva-20250101-000000-daily.db", "morva-20250103-000000-before-restore.db"},
       {"morva-20250101-000000-daily.db", "morva-20250102-000000-daily.db",
        "morva-20250103-000000-before-restore.db"}},
      {"many old ones go at once",
       {"morva-20250101-000000-daily.db", "morva-20250102-000000-daily.db", "morva-20250103-000000-daily.db",
        "morva-20250104-000000-daily.db", "morva-20250105-000000-daily.db"},
       {"morva-20250105-000000-daily.db"},
       {"morva-20250104-000000-daily.db", "morva-20250105-000000-daily.db"}},
      {"crash leftovers of the prefix go",
       {"morva-20250101-000000-daily.db.tmp", "morva-20250101-000000-daily.db.tmp-journal",
        "morva-20250102-000000-close.db.tmp-wal", "morva-20250102-000000-close.db.tmp-shm",
        "morva-20250103-000000-close.db.tmp-notes", "morva-notes.db.tmp", "farm-2-20250101-000000-daily.db.tmp"},
       {},
       {"farm-2-20250101-000000-daily.db.tmp", "morva-20250103-000000-close.db.tmp-notes", "morva-notes.db.tmp"}},
      {"an external copy cut short goes, one still being written stays",
       {"morva-20250101-000000-daily.db.tmp-Ab12Cd", "morva-20250102-000000-daily.db.tmp-Zz09yY",
        "morva-20250102-000000-daily.db.tmp-Zz09y"},
       {"morva-20250102-000000-daily.db.tmp-Zz09yY"},
       {"morva-20250102-000000-daily.db.tmp-Zz09y", "morva-20250102-000000-daily.db.tmp-Zz09yY"}},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    // The content is a single letter and no database, so a pruning that opened the files would
    // fail these rows.
    for (const auto& f : c.files) write_file(tmp / f, "x");
    std::vector<fs::path> protect;
    // Protected files are given as full paths, not bare names.
    for (const auto& p : c.protect) protect.push_back(tmp / p);
    prune_backups(tmp.path(), "morva-", protect);
    EXPECT_EQ(names_in(tmp.path()), c.left) << c.what;
  }
}

TEST(Retention, MissingFolderIsNoError) {
  TempDir tmp;
  prune_backups(tmp / "absent", "morva-");
  // This also shows that pruning did not create the folder it was asked to look in.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(VerifyBackup, AnswersForEachKindOfFile) {
  TempDir tmp;
  test::make_farm_file(tmp / "good.db");
  write_file(tmp / "text.db", std::string(2048, 'x'));
  write_file(tmp / "empty.db", "");
  EXPECT_TRUE(verify_backup(tmp / "good.db"));
  EXPECT_TRUE(verify_backup(tmp / "empty.db"));  // SQLite reads an empty file as an empty database
  EXPECT_EQ(error_of(verify_backup(tmp / "text.db")), "file is not a database");
  EXPECT_EQ(error_of(verify_backup(tmp / "missing.db")), "unable to open database file");
  // The check must not create the file it opens. A missing backup would otherwise turn into an
  // empty database, which passes as empty.db does above.
  EXPECT_FALSE(fs::exists(tmp / "missing.db"));

  // A damaged b-tree: the index of a table rewritten behind SQLite's back.
  {
    // The index is filled in ascending order, then its definition is rewritten to say descending,
    // so the stored entries no longer match it. The block ends the connection, so the check below
    // opens the file anew and reads the changed definition.
    auto db = open_db((tmp / "bad.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(exec_script(db->get(),
                            "CREATE TABLE t(a); CREATE INDEX ti ON t(a);"
                            "INSERT INTO t VALUES (1),(2),(3);"
                            "PRAGMA writable_schema=ON;"
                            "UPDATE sqlite_schema SET sql='CREATE INDEX ti ON t(a DESC)' WHERE name='ti';"));
  }
  auto r = verify_backup(tmp / "bad.db");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("integrity_check: ")) << r.error();
  EXPECT_NE(r.error(), "integrity_check: ok");
}

// A backup cut short while it is read (a drive pulled, another program
// rewriting it): the read fails with the engine's words and the program lives
// on. The file is cut inside a read transaction already begun, as the check
// and a restore's copy meet it: its later pages are gone.
TEST(VerifyBackup, ABackupCutShortWhileItIsReadFailsTheReadNotTheProgram) {
  TempDir tmp;
  // 3000 rows with 900 letters of notes each make at least 2.7 million bytes, so many pages lie
  // beyond the cut. Leaving the write-ahead log mode puts all the content in the one file, which
  // is then copied by itself.
  test::make_farm_file(tmp / "backup.db",
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 3000) "
                       "INSERT INTO animals (code, sex, origin, entry_date, notes) "
                       "SELECT 'S-' || i, 'F', 'initial', '2020-01-01', printf('%.*c', 900, 'n') FROM n;"
                       "PRAGMA journal_mode = DELETE;");
  // A page that vanished reads as zeros: the copy holds them, and its own check refuses it.
  auto copy = [](sqlite3* source) -> Result<void> {
    auto dest = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!dest) return std::unexpected(dest.error());
    if (auto copied = copy_database(source, dest->get()); !copied) return copied;
    return check_integrity(dest->get());
  };
  struct Case {
    const char* name;
    // A plain function pointer, which the lambda above converts to because it captures nothing.
    Result<void> (*read)(sqlite3*);
  };
  const Case cases[] = {{"the check", check_integrity}, {"a restore's copy", copy}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied afresh for each case, since the case before has cut the file short.
    fs::copy_file(tmp / "backup.db", tmp / "cut.db", fs::copy_options::overwrite_existing);
    ASSERT_GT(fs::file_size(tmp / "cut.db"), std::uintmax_t{2} << 20);
    // Runs in a child process, so that a read which kills its process shows as run.ended being
    // false instead of ending the whole test program.
    auto run = measure::in_child([&]() -> std::string {
      auto db = open_to_check(tmp / "cut.db");
      if (!db) return "open: " + db.error();
      // BEGIN alone does not start reading; the SELECT does. From then on the connection counts on
      // the size the file had, so the cut has to come after it.
      if (auto r = exec_script(db->get(), "BEGIN; SELECT COUNT(*) FROM sqlite_schema;"); !r) return "begin: " + r.error();
      if (::truncate((tmp / "cut.db").c_str(), 4096) != 0) return "truncate failed";
      const std::string error = error_of(c.read(db->get()));
      // The engine may report many findings, one to a line, and which ones depends on the pages
      // lost. The first line is the stable part.
      return error.substr(0, error.find('\n'));
    });
    ASSERT_TRUE(run.ended) << "the read killed the program";
    EXPECT_EQ(run.answer, "integrity_check: *** in database main ***");
  }
}

using Backup = OpenFarm;

TEST_F(Backup, CopyHoldsCommittedRowsStillInTheWriteAheadLog) {
  // Committed on the open connection, never checkpointed: it lives in morva.db-wal.
  exec_open(*state_, "PRAGMA wal_autocheckpoint=0; UPDATE settings SET value='wal-only' WHERE key='marker';");
  // Makes sure the log holds something; with automatic checkpoints off, the update stays there and
  // not in the main file.
  ASSERT_GT(fs::file_size(tmp_ / "morva.db-wal"), 0u);
  // This reader finds the row because it opens the database with its log beside it. A plain copy
  // of morva.db would miss it.
  EXPECT_EQ(query_text(tmp_ / "morva.db", "SELECT value FROM settings WHERE key='marker'"), "wal-only");

  auto message = create_backup(*state_, "manual");
  ASSERT_TRUE(message) << message.error();
  auto names = names_in(backups());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(*message, (backups() / names[0]).string());
  EXPECT_TRUE(names[0].starts_with("morva-") && names[0].ends_with("-manual.db"));
  fs::path copy = backups() / names[0];
  EXPECT_EQ(query_text(copy, "SELECT value FROM settings WHERE key='marker'"), "wal-only");
  // The copy is not in write-ahead log mode, so it is complete as one file and reading it leaves
  // no companions for the listing below to find.
  EXPECT_EQ(query_text(copy, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(query_text(copy, "PRAGMA integrity_check"), "ok");
  // Nothing else beside it: no -wal, -shm, -journal or temporary file.
  EXPECT_EQ(names_in(backups()), std::vector<std::string>{names[0]});
}

TEST_F(Backup, NamesCarryLocalTimeAndKindAndPruneToTwo) {
  const char* kinds[] = {"manual", "close", "before-restore", "before-sync"};
  // The index serves as the second: the files are made at 18:30:00 to 18:30:03, and after the
  // fourth the first two are pruned.
  for (int i = 0; i < 4; ++i) {
    auto m = create_backup(*state_, kinds[i], {local_time(2025, 1, 14, 18, 30, i), {}});
    ASSERT_TRUE(m) << m.error();
  }
  EXPECT_EQ(names_in(backups()),
            (std::vector<std::string>{"morva-20250114-183002-before-restore.db", "morva-20250114-183003-before-sync.db"}));
  // Same second and kind: the earlier file stays as it was, the later takes the next name, which sorts after it.
  for (const char* marker : {"later", "latest"}) {
    exec_open(*state_, std::string("UPDATE settings SET value='") + marker + "' WHERE key='marker';");
    ASSERT_TRUE(create_backup(*state_, "before-sync", {local_time(2025, 1, 14, 18, 30, 3), {}}));
  }
  // The first round finds before-sync taken and writes before-sync_2, which pushes out
  // before-restore. The second writes _3 and pushes out the plain name, because a dot sorts before
  // an underscore.
  EXPECT_EQ(names_in(backups()), (std::vector<std::string>{"morva-20250114-183003-before-sync_2.db", "morva-20250114-183003-before-sync_3.db"}));
  EXPECT_EQ(query_text(backups() / "morva-20250114-183003-before-sync_3.db", "SELECT value FROM settings WHERE key='marker'"),
            "latest");
  EXPECT_EQ(query_text(backups() / "morva-20250114-183003-before-sync_2.db", "SELECT value FROM settings WHERE key='marker'"),
            "later");
  // Clock set back: the new, older-named file is kept.
  ASSERT_TRUE(create_backup(*state_, "manual", {local_time(2024, 6, 1, 8, 0, 0), {}}));
  // The new file sorts as the oldest but is spared as the one just written, so it stays beside the
  // two newest.
  EXPECT_EQ(names_in(backups()).size(), 3u);
  EXPECT_TRUE(fs::exists(backups() / "morva-20240601-080000-manual.db"));
}

TEST_F(Backup, FailuresLeaveNoBackupBehind) {
  // A farm recorded without a connection.
  { state_->db.lock().value()->reset(); }
  // The farm is still recorded as current here and just its connection is gone, so the error
  // differs from the one after closing.
  EXPECT_EQ(error_of(create_backup(*state_, "manual")), "database not open");
  close_current_farm(*state_);
  for (const char* kind : {"manual", "daily", "close", "before-restore", "before-sync"})
    EXPECT_EQ(error_of(create_backup(*state_, kind)), "no farm open");
  // With no farm open the daily check succeeds and does nothing, where an explicit backup is an
  // error.
  EXPECT_TRUE(daily_backup_if_due(*state_));
  EXPECT_TRUE(fs::is_empty(backups()));
}

// A file system that runs out of room a few pages into any new file, and says
// so as a plain I/O error with ENOSPC (as a failed flush or size hint does).
struct FullDiskVfs {
  // The limit holds for each file by its offset, not for a total. With 4096-byte pages two fit,
  // and a third, ending at 12288, is refused.
  static constexpr sqlite3_int64 kRoom = 8192;
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods methods{};
  // What SQLite sees as one file is two in a single block of memory: this struct, then the real
  // file object behind it. `inner` points to that second part.
  struct File {
    sqlite3_file base;  // first: SQLite sees this
    sqlite3_file* inner;
  };
  static sqlite3_file* inner(sqlite3_file* p) { return reinterpret_cast<File*>(p)->inner; }

  static int write(sqlite3_file* p, const void* b, int n, sqlite3_int64 at) {
    if (at + n > kRoom) {
      // SQLite is told of a plain write error, whose own text does not mention a full disk. The
      // cause is left in errno and in last_error, and the code under test has to find it there.
      errno = ENOSPC;
      return SQLITE_IOERR_WRITE;
    }
    return inner(p)->pMethods->xWrite(inner(p), b, n, at);
  }
  static int last_error(sqlite3_vfs*, int, char*) { return ENOSPC; }
  static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = reinterpret_cast<File*>(file);
    // The room for the real file follows this struct directly; szOsFile, set on installing, asks
    // SQLite for the sum of both sizes.
    f->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
    // SQLite calls xClose after a failed open if the methods are set, so they stay null until the
    // real open has succeeded.
    f->base.pMethods = nullptr;
    int rc = real->xOpen(real, name, f->inner, flags, out_flags);
    if (rc != SQLITE_OK) return rc;
    // One table serves all files and is refilled with the same entries on each open. Except for
    // the write, each entry hands the call on to the real file.
    methods = sqlite3_io_methods{};
    methods.iVersion = 1;  // no shared memory nor memory maps
    methods.xClose = [](sqlite3_file* p) { return inner(p)->pMethods->xClose(inner(p)); };
    methods.xRead = [](sqlite3_file* p, void* b, int n, sqlite3_int64 o) { return inner(p)->pMethods->xRead(inner(p), b, n, o); };
    methods.xWrite = write;
    methods.xTruncate = [](sqlite3_file* p, sqlite3_int64 n) { return inner(p)->pMethods->xTruncate(inner(p), n); };
    methods.xSync = [](sqlite3_file* p, int f) { return inner(p)->pMethods->xSync(inner(p), f); };
    methods.xFileSize = [](sqlite3_file* p, sqlite3_int64* n) { return inner(p)->pMethods->xFileSize(inner(p), n); };
    methods.xLock = [](sqlite3_file* p, int l) { return inner(p)->pMethods->xLock(inner(p), l); };
    methods.xUnlock = [](sqlite3_file* p, int l) { return inner(p)->pMethods->xUnlock(inner(p), l); };
    methods.xCheckReservedLock = [](sqlite3_file* p, int* r) { return inner(p)->pMethods->xCheckReservedLock(inner(p), r); };
    methods.xFileControl = [](sqlite3_file* p, int op, void* a) { return inner(p)->pMethods->xFileControl(inner(p), op, a); };
    methods.xSectorSize = [](sqlite3_file* p) { return inner(p)->pMethods->xSectorSize(inner(p)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* p) { return inner(p)->pMethods->xDeviceCharacteristics(inner(p)); };
    f->base.pMethods = &methods;
    return SQLITE_OK;
  }

  // The default VFS for the scope's life; files already open keep the real one.
  struct Installed {
    Installed() {
      real = sqlite3_vfs_find(nullptr);
      // Starting from a copy keeps the real functions for deleting, finding paths, time and the
      // rest; the fields set below are the ones that differ.
      vfs = *real;
      vfs.zName = "full-disk";
      vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
      vfs.xOpen = open;
      vfs.xGetLastError = last_error;
      // The 1 makes it the default, so code that opens a database without naming a file system
      // gets this one.
      sqlite3_vfs_register(&vfs, 1);
    }
    ~Installed() {
      sqlite3_vfs_unregister(&vfs);
      // Registering the real one again with 1 restores it as the default for the tests that
      // follow.
      sqlite3_vfs_register(real, 1);
    }
  };
};

TEST_F(Backup, DiskFullDuringTheCopyGivesTheDiskFullText) {
  std::string error;
  {
    // The farm's connection was opened earlier and stays on the real file system, so the 65536
    // bytes of filler can be inserted. The backup's new file is opened under the limit and runs
    // out of room.
    FullDiskVfs::Installed full;
    // The farm holds more than the room left.
    exec_open(*state_, "CREATE TABLE filler (t TEXT); INSERT INTO filler VALUES (zeroblob(65536));");
    auto made = create_backup(*state_, "manual");
    ASSERT_FALSE(made);
    error = made.error();
  }
  EXPECT_EQ(error, "database or disk is full");
  // The half-written copy has been removed as well, temporary name included.
  EXPECT_TRUE(fs::is_empty(backups()));
}

TEST_F(Backup, MissingBackupsFolderIsNamed) {
  fs::remove_all(backups());
  EXPECT_EQ(error_of(create_backup(*state_, "manual")),
            kFolderUnwritable + backups().string() + ": No such file or directory (os error 2)");
  // The backups folder is not recreated by a backup, unlike the external folder, which is made
  // when missing.
  EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(Backup, DailyIsDueOncePerLocalDay) {
  std::time_t morning = local_time(2025, 3, 10, 8, 0, 0);
  ASSERT_TRUE(create_backup(*state_, "close", {morning, {}}));
  // The close backup from 08:00 counts for the day whatever its kind, so nothing is due at
  // 23:59:59. Two seconds later the date has changed and a daily one is made.
  ASSERT_TRUE(daily_backup_if_due(*state_, local_time(2025, 3, 10, 23, 59, 59)));
  EXPECT_EQ(names_in(backups()).size(), 1u);
  ASSERT_TRUE(daily_backup_if_due(*state_, local_time(2025, 3, 11, 0, 0, 1)));
  EXPECT_EQ(names_in(backups()),
            (std::vector<std::string>{"morva-20250310-080000-close.db", "morva-20250311-000001-daily.db"}));
  // Another farm's backup or a leftover temporary copy of today does not count.
  write_file(backups() / "farm-2-20250312-010000-daily.db", "x");
  write_file(backups() / "morva-20250312-010000-daily.db.tmp", "x");
  ASSERT_TRUE(daily_backup_if_due(*state_, local_time(2025, 3, 12, 9, 0, 0)));
  EXPECT_TRUE(fs::exists(backups() / "morva-20250312-090000-daily.db"));
}

TEST_F(Backup, DailyIgnoresTheExternalFolder) {
  TempDir ext;
  ASSERT_TRUE(save_backup_settings(state_->settings_path, ext.path().string()));
  std::time_t t = local_time(2025, 3, 10, 8, 0, 0);
  ASSERT_TRUE(create_backup(*state_, "daily", {t, {}}));
  // The external copy of the same day is still there; since just the internal folder counts, a
  // backup is due again and is named a minute later, 080100.
  fs::remove(backups() / "morva-20250310-080000-daily.db");
  ASSERT_TRUE(daily_backup_if_due(*state_, t + 60));
  EXPECT_TRUE(fs::exists(backups() / "morva-20250310-080100-daily.db"));
}

TEST_F(Backup, ExternalCopyAndItsFailures) {
  TempDir ext_root;
  fs::path ext = ext_root / "usb" / "harvel";  // missing, with a missing parent
  ASSERT_TRUE(save_backup_settings(state_->settings_path, ext.string()));
  std::time_t t = local_time(2025, 5, 1, 10, 0, 0);
  auto m = create_backup(*state_, "manual", {t, {}});
  ASSERT_TRUE(m) << m.error();
  fs::path internal = backups() / "morva-20250501-100000-manual.db";
  // The message is the internal path with a note on the external copy; the note appears only when
  // a folder is set.
  EXPECT_EQ(*m, internal.string() + " + external");
  EXPECT_EQ(names_in(ext), std::vector<std::string>{"morva-20250501-100000-manual.db"});
  EXPECT_TRUE(verify_backup(ext / "morva-20250501-100000-manual.db"));

  // External pruning keeps two, independently of the internal folder.
  for (int i = 1; i <= 2; ++i) ASSERT_TRUE(create_backup(*state_, "manual", {t + i, {}}));
  // Three copies went out, at seconds 00, 01 and 02, and the first has been pruned.
  EXPECT_EQ(names_in(ext), (std::vector<std::string>{"morva-20250501-100001-manual.db", "morva-20250501-100002-manual.db"}));

  // A file in the way of the folder: "missing drive".
  write_file(ext_root / "blocked", "x");
  ASSERT_TRUE(save_backup_settings(state_->settings_path, (ext_root / "blocked" / "b").string()));
  m = create_backup(*state_, "manual", {t + 3, {}});
  // A failed external copy does not fail the backup: the call succeeds and the reason stands in
  // the message.
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(*m, (backups() / "morva-20250501-100003-manual.db").string() + " (external failed: Not a directory (os error 20))");
  EXPECT_TRUE(verify_backup(backups() / "morva-20250501-100003-manual.db"));
  EXPECT_EQ(names_in(backups()).size(), 2u);  // internal retention still ran

  // A read-only folder.
  fs::path ro = ext_root / "ro";
  fs::create_directory(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  ASSERT_TRUE(save_backup_settings(state_->settings_path, ro.string()));
  // Root ignores folder permissions: take an ordinary user's identity for the call.
  bool root = geteuid() == 0;
  if (root) {
    // The ordinary user must be able to write the internal backup and pass through its parent
    // folders, or the call would fail there and not at the external folder.
    fs::permissions(backups(), fs::perms::all);
    fs::permissions(state_->data_dir, fs::perms::all);
    fs::permissions(tmp_.path().parent_path() / tmp_.path().filename(), fs::perms::all);
    // Just the effective user changes, so the process can go back to root afterwards.
    ASSERT_EQ(seteuid(65534), 0);
  }
  m = create_backup(*state_, "manual", {t + 4, {}});
  // The identity is given back before the result is asserted, because a failed ASSERT leaves the
  // test and the rest of the program would go on as the ordinary user.
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(*m, (backups() / "morva-20250501-100004-manual.db").string() + " (external failed: Permission denied (os error 13))");
  EXPECT_TRUE(fs::is_empty(ro));

  // Invalid settings: no external attempt, the bare path.
  write_file(state_->settings_path, "{not json");
  m = create_backup(*state_, "manual", {t + 5, {}});
  // Settings that cannot be parsed read as no external folder, so the message has no note at all.
  EXPECT_EQ(*m, (backups() / "morva-20250501-100005-manual.db").string());
}

TEST_F(Backup, HourlyJobMakesTheDailyBackupOfTheOpenFarm) {
  // The interval is a parameter: 5 milliseconds here, so the job comes round many times while the
  // test waits.
  ASSERT_TRUE(start_auto_backup(state_, std::chrono::milliseconds(5)));
  bool made = false;
  // Waits up to 1000 times 10 milliseconds, about ten seconds, and stops as soon as the file is
  // seen under its final name.
  for (int i = 0; i < 1000 && !made; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const auto& n : names_in(backups())) made = made || (n.starts_with("morva-") && n.ends_with("-daily.db"));
  }
  EXPECT_TRUE(made);
  close_current_farm(*state_);  // the job then finds no farm open and does nothing
  auto names = names_in(backups());
  // Though the job has run repeatedly there is one daily file, because the first makes the later
  // rounds find nothing due.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.ends_with("-daily.db"); }), 1);
}

}  // namespace
}  // namespace harvel
