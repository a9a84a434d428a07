// RAII handles and small helpers over the SQLite C interface; the only place
// that closes connections and finalizes statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "lib/errors.h"

namespace harvel {

struct CloseDb {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct FinalizeStmt {
  void operator()(sqlite3_stmt* st) const noexcept { sqlite3_finalize(st); }
};

using DbHandle = std::unique_ptr<sqlite3, CloseDb>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// SQLite's message for the connection's latest failure. An I/O error that the
// system gave as ENOSPC (a flush or a size hint on a full disk) reads as the
// full disk it is, so that the farmer sees the same text as for SQLITE_FULL.
std::string sqlite_message(sqlite3* db);

// Opens `path` with `flags`, fts3_tokenizer()'s pointer form turned off; on failure
// nothing stays open.
Result<DbHandle> open_db(const std::string& path, int flags);

// Runs a script of statements, ignoring any rows they answer.
Result<void> exec_script(sqlite3* db, const char* sql);

// Prepares exactly one statement; `tail` receives the text after it.
Result<StmtHandle> prepare(sqlite3* db, std::string_view sql, std::string_view* tail = nullptr);

// `text` after its leading whitespace and comments.
std::string_view skip_space_and_comments(std::string_view text);

// True when only whitespace and comments remain in `text`.
bool only_space_and_comments(std::string_view text);

// Runs a query and gives its first column of the first row as integer (0 when none).
Result<std::int64_t> query_int(sqlite3* db, std::string_view sql);

// Brings a connection back to rest after a step that held it: every statement
// still running is reset and an open transaction rolled back, so that a step
// that left early (an exception, a path that forgot one) leaves the next one a
// connection as the step found it. False when a transaction stays open.
bool settle_connection(DbHandle& db) noexcept;

// Ends a transaction this scope began unless commit() ran.
class Transaction {
 public:
  static Result<Transaction> begin(sqlite3* db, const char* begin_sql = "BEGIN DEFERRED");
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  // COMMIT; when it fails the transaction is rolled back before the error is returned.
  Result<void> commit();

 private:
  explicit Transaction(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace harvel
