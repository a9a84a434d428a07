#include "sync/stmt_cache.h"

namespace harvel {

Result<sqlite3_stmt*> StmtCache::bind(const std::string& sql, std::span<const SqlValue> params) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    auto st = prepare(db_, sql);
    if (!st) return std::unexpected(st.error());
    if (!*st) return err_text("empty statement: " + sql);
    it = prepared_.emplace(sql, std::move(*st)).first;
  }
  sqlite3_stmt* st = it->second.get();
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  for (std::size_t i = 0; i < params.size(); ++i)
    if (bind_value(st, static_cast<int>(i + 1), params[i]) != SQLITE_OK) return err_text(sqlite_message(db_));
  return st;
}

Result<bool> StmtCache::step(sqlite3_stmt* st) {
  // Whatever call runs a statement that may write, the gate opens before it.
  if (gate_ && !sqlite3_stmt_readonly(st))
    if (auto opened = gate_->open(); !opened) return std::unexpected(opened.error());
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string message = sqlite_message(db_);
  sqlite3_reset(st);
  return err_text(std::move(message));
}

Result<std::int64_t> StmtCache::run(const std::string& sql, std::span<const SqlValue> params) {
  if (auto done = each_row(sql, [](sqlite3_stmt*) {}, params); !done) return std::unexpected(done.error());
  return sqlite3_changes64(db_);
}

std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

}  // namespace harvel
