// Prepared statements kept for the length of one export or merge, so that the
// per-row queries are prepared once per text.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "lib/sql_values.h"
#include "lib/sqlite.h"

namespace harvel {

// Something done once, before the first statement of a run that may change the
// database; a run that changes nothing never does it.
class WriteGate {
 public:
  explicit WriteGate(std::function<Result<void>()> open) : open_(std::move(open)) {}
  // Does it on the first call; its error is the first statement's. Later calls do nothing.
  Result<void> open() {
    if (!open_) return {};
    return std::exchange(open_, nullptr)();
  }

 private:
  std::function<Result<void>()> open_;
};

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
};

// "name" with inner quotes doubled: an identifier safe to splice into SQL text.
std::string quote_ident(std::string_view name);

}  // namespace harvel
