/*
 * Wraps the SQLite C calls so that failures come back as Result errors carrying SQLite's message,
 * and handles are released on each path. Statements pass through prepare, which query_int also
 * uses; scripts and the BEGIN and COMMIT of a Transaction pass through exec_script. Rollbacks look
 * at the autocommit flag first, because SQLite may already have ended the transaction by itself
 * after an error.
 */
#include "lib/sqlite.h"

#include <cerrno>

namespace harvel {

std::string sqlite_message(sqlite3* db) {
  if (!db) return "out of memory";
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE, 778, gives 10,
  // SQLITE_IOERR.
  if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC)
    return sqlite3_errstr(SQLITE_FULL);
  return sqlite3_errmsg(db);
}

Result<DbHandle> open_db(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Owned before `rc` is looked at: SQLite usually gives a connection even when opening fails, and
  // it must be closed too.
  DbHandle db(raw);
  if (rc != SQLITE_OK) return err_text(raw ? sqlite_message(raw) : sqlite3_errstr(rc));
  // Debian's SQLite lets fts3_tokenizer() register a tokenizer from a blob literal, which
  // SQLite then calls as a pointer: no connection of ours needs that.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  return db;
}

Result<void> exec_script(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite_message(db);
    // SQLite allocated the message; it is freed only after `text` has copied it.
    sqlite3_free(message);
    return err_text(std::move(text));
  }
  return {};
}

std::string_view skip_space_and_comments(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (s.substr(i, 2) == "--") {
      std::size_t end = s.find('\n', i);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (s.substr(i, 2) == "/*") {
      std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else {
      break;
    }
  }
  return s.substr(i);
}

bool only_space_and_comments(std::string_view s) { return skip_space_and_comments(s).empty(); }

Result<StmtHandle> prepare(sqlite3* db, std::string_view sql, std::string_view* tail) {
  sqlite3_stmt* raw = nullptr;
  const char* rest = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &rest);
  StmtHandle st(raw);
  if (rc != SQLITE_OK) {
    std::string message = sqlite_message(db);
    int offset = sqlite3_error_offset(db);
    if (offset >= 0)
      message += " in " + std::string(sql) + " at offset " + std::to_string(offset);
    return err_text(std::move(message));
  }
  // `rest` points into `sql`, so the difference is an offset: for "SELECT 1; SELECT 2" it is 9,
  // and the tail starts at the space.
  if (tail) *tail = rest ? sql.substr(static_cast<std::size_t>(rest - sql.data())) : std::string_view{};
  return st;
}

Result<std::int64_t> query_int(sqlite3* db, std::string_view sql) {
  auto st = prepare(db, sql);
  if (!st) return std::unexpected(st.error());
  // Empty text or only comments prepares without error but gives no statement to step.
  if (!*st) return 0;
  int rc = sqlite3_step(st->get());
  if (rc == SQLITE_ROW) return sqlite3_column_int64(st->get(), 0);
  if (rc == SQLITE_DONE) return 0;
  return err_text(sqlite_message(db));
}

bool settle_connection(DbHandle& db) noexcept {
  if (!db) return true;
  // Statements are reset, not finalized: their handles still own them, and the walk can go on from
  // `st`. This comes first so that none is running when the rollback does.
  for (sqlite3_stmt* st = sqlite3_next_stmt(db.get(), nullptr); st; st = sqlite3_next_stmt(db.get(), st))
    if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
  if (!sqlite3_get_autocommit(db.get())) sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  return sqlite3_get_autocommit(db.get()) != 0;
}

Result<Transaction> Transaction::begin(sqlite3* db, const char* begin_sql) {
  if (auto r = exec_script(db, begin_sql); !r) return std::unexpected(r.error());
  return Transaction(db);
}

Transaction::~Transaction() {
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<void> Transaction::commit() {
  // Cleared first, so that the destructor leaves the connection alone whatever COMMIT answers.
  // Call commit() once only, as the object has no connection afterwards.
  sqlite3* db = std::exchange(db_, nullptr);
  if (auto r = exec_script(db, "COMMIT"); !r) {
    // A COMMIT refused as busy leaves the transaction open.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return r;
  }
  return {};
}

}  // namespace harvel
