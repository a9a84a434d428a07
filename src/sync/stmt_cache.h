// Prepared statements kept for the length of one export or merge, so that the
// per-row queries are prepared once per text.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lib/sql_values.h"
#include "lib/sqlite.h"

namespace harvel {

// What runs before the first write of an import: `lock` before any write, and
// `before_change` (the before-sync backup) before the first write of a farm
// record. Rows that are not farm records (the audit rows a file carries, sync
// bookkeeping) are quiet: an import that writes only those takes no backup.
//
// Invariants:
//  1. `before_change` runs at most once, before any write that is not quiet.
//  2. A quiet write before it would put what the import wrote into the backup:
//     the record write then fails with kBackupFirst, and the caller begins
//     again with a gate made with `quiet_first` false.
//  3. Once a step failed, every later open fails with the same error.
class WriteGate {
 public:
  using Step = std::function<Result<void>()>;
  WriteGate(Step lock, Step before_change = {}, bool quiet_first = true)
      : lock_(std::move(lock)), before_change_(std::move(before_change)), quiet_first_(quiet_first) {}
  // Opens the gate for a write; `quiet` when it writes no farm record.
  Result<void> open(bool quiet);

 private:
  Step lock_;
  Step before_change_;
  bool quiet_first_;
  bool locked_ = false;
  bool changed_ = false;
  std::optional<std::string> failed_;
};

// The error of a record write that came after quiet writes, while the backup is still due.
inline constexpr const char* kBackupFirst = "BACKUP_FIRST";

// The tables whose rows are not farm records.
bool quiet_table(std::string_view table);

class StmtCache {
 public:
  // With a `gate`, opened before the first statement that may write runs.
  explicit StmtCache(sqlite3* db, WriteGate* gate = nullptr) : db_(db), gate_(gate) {}
  sqlite3* db() const { return db_; }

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
};

// "name" with inner quotes doubled: an identifier safe to splice into SQL text.
std::string quote_ident(std::string_view name);

}  // namespace harvel
