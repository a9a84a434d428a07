#include "backup/db_copy.h"

#include <thread>

#include "lib/sqlite.h"

namespace harvel {
namespace {

struct FinishBackup {
  void operator()(sqlite3_backup* b) const noexcept { sqlite3_backup_finish(b); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, FinishBackup>;

}  // namespace

Result<void> copy_database(sqlite3* from, sqlite3* to, std::chrono::milliseconds busy_limit) {
  BackupHandle backup(sqlite3_backup_init(to, "main", from, "main"));
  if (!backup) return err_text(sqlite_message(to));
  auto busy_since = std::chrono::steady_clock::time_point{};
  int busy_rounds = 0;
  for (;;) {
    int rc = sqlite3_backup_step(backup.get(), 256);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK) {
      busy_rounds = 0;
      std::this_thread::yield();
      continue;
    }
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      auto now = std::chrono::steady_clock::now();
      if (busy_rounds++ == 0) busy_since = now;
      if (now - busy_since >= busy_limit) return err_text(sqlite3_errstr(rc));
      // Yield first; a source held by another process may need real sleeps.
      if (busy_rounds < 100) std::this_thread::yield();
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    sqlite3_backup_finish(backup.release());
    return err_text(sqlite_message(to));
  }
  int rc = sqlite3_backup_finish(backup.release());
  if (rc != SQLITE_OK) return err_text(sqlite_message(to));
  return {};
}

Result<void> check_integrity(sqlite3* db) {
  auto st = prepare(db, "PRAGMA integrity_check");
  if (!st) return std::unexpected(st.error());
  int rc = sqlite3_step(st->get());
  if (rc != SQLITE_ROW) return err_text(sqlite_message(db));
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0));
  std::string answer = text ? text : "";
  if (answer == "ok") return {};
  return err_text(kIntegrityCheck + answer);
}

Result<DbHandle> open_to_check(const std::filesystem::path& path) {
  auto db = open_db(path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!db) return db;
  // Pages read into a cache that holds a large farm whole: the full check reads
  // every page and looks up every index entry. Never through a memory map: a
  // backup cut short while it is read (a drive pulled, another program
  // rewriting it) must fail the read, where a mapped page that vanished kills
  // the program.
  (void)exec_script(db->get(), "PRAGMA mmap_size = 0; PRAGMA cache_size = -131072");
  return db;
}

Result<void> verify_backup(const std::filesystem::path& path) {
  auto db = open_to_check(path);
  if (!db) return std::unexpected(db.error());
  return check_integrity(db->get());
}

}  // namespace harvel
