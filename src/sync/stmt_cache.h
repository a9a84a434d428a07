// Prepared statements kept for the length of one export or merge, so that the
// per-row queries are prepared once per text.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib/sql_values.h"
#include "lib/sqlite.h"

namespace harvel {

// What runs around the writes of an import: `before_change` (the before-sync
// backup) before the first write that changes a farm record. A statement
// changes one when it may write a table that is not quiet (its triggers and
// cascades included) and changed any row when it ran; rows that are not farm
// records (the audit rows a file carries, sync bookkeeping) are quiet, and a
// statement that changed nothing (an INSERT OR IGNORE that ignored, an UPDATE
// of no row) is no change. What a statement changes is known only once it ran.
//
// Invariants:
//  1. `before_change` runs at most once, before any write of its run.
//  2. A `trial` run writes without it: once a statement changed a farm record,
//     that statement fails with kBackupFirst, and the caller begins again with
//     a gate made with `trial` false, which runs `before_change` before the
//     first write of any kind. A run whose statements change no farm record
//     runs it never.
//  3. Once a step failed, every later open fails with the same error.
class WriteGate {
 public:
  using Step = std::function<Result<void>()>;
  explicit WriteGate(Step before_change = {}, bool trial = true)
      : before_change_(std::move(before_change)), trial_(trial) {}
  // Before a statement that may write.
  Result<void> open();
  // After it ran: `loud` when it may write a farm record, `changed` when it changed any row.
  Result<void> ran(bool loud, bool changed);

 private:
  Step before_change_;
  bool trial_;
  bool changed_ = false;  // past `before_change`, or a change with none to run
  std::optional<std::string> failed_;
};

// The error of a record write that came after quiet writes, while the backup is still due.
inline constexpr const char* kBackupFirst = "BACKUP_FIRST";

// The tables whose rows are not farm records.
bool quiet_table(std::string_view table);

class StmtCache {
 public:
  // Told of each row of a farm record that a gated statement changes, its
  // triggers' changes included: SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE, the table, the rowid.
  using OnRecord = std::function<void(int op, std::string_view table, std::int64_t rowid)>;

  // With a `gate`, around every statement that may write.
  explicit StmtCache(sqlite3* db, WriteGate* gate = nullptr) : db_(db), gate_(gate) {}
  sqlite3* db() const { return db_; }
  // Until it is set again (empty: no one).
  void on_record(OnRecord f) { on_record_ = std::move(f); }

  // The statement for `sql`, reset, with `params` bound from 1; valid until the next call for the same text.
  Result<sqlite3_stmt*> bind(const std::string& sql, std::span<const SqlValue> params = {});

  // Runs a statement that answers no rows; gives the rows it changed itself (triggers excluded).
  Result<std::int64_t> run(const std::string& sql, std::span<const SqlValue> params = {});

  // Steps a bound statement: true on a row, false when done, or SQLite's message.
  Result<bool> step(sqlite3_stmt* st);

  // Binds `sql` and calls `on_row(st)` for every row. `on_row` returns nothing, or a
  // Result<void> whose error stops the walk and is given back.
  template <class OnRow>
  Result<void> each_row(const std::string& sql, OnRow&& on_row, std::span<const SqlValue> params = {}) {
    auto st = bind(sql, params);
    if (!st) return std::unexpected(st.error());
    for (;;) {
      auto row = step(*st);
      if (!row) return std::unexpected(row.error());
      if (!*row) {
        sqlite3_reset(*st);
        return {};
      }
      if constexpr (std::is_void_v<decltype(on_row(*st))>) {
        on_row(*st);
      } else if (auto r = on_row(*st); !r) {
        sqlite3_reset(*st);
        return r;
      }
    }
  }

 private:
  sqlite3* db_;
  WriteGate* gate_;
  std::unordered_map<std::string, StmtHandle> prepared_;
  // The statements that write only quiet tables, triggers and cascades included.
  std::unordered_set<sqlite3_stmt*> quiet_;
  OnRecord on_record_;
};

// "name" with inner quotes doubled: an identifier safe to splice into SQL text.
std::string quote_ident(std::string_view name);

}  // namespace harvel
