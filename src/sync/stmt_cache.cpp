#include "sync/stmt_cache.h"

#include <algorithm>
#include <array>

namespace harvel {
namespace {

// Set while a statement is prepared: notes whether it writes any table that is not quiet.
int note_writes(void* loud, int action, const char* table, const char*, const char*, const char*) {
  if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && table && !quiet_table(table))
    *static_cast<bool*>(loud) = true;
  return SQLITE_OK;
}

// The rows one gated statement changed, as SQLite tells them while it runs.
struct Changes {
  std::int64_t rows = 0;
  std::int64_t records = 0;  // rows of farm records: of the farm's file, in a table that is not quiet
  const StmtCache::OnRecord* on_record = nullptr;
};

void note_change(void* changes, int op, const char* db, const char* table, sqlite3_int64 rowid) {
  auto& c = *static_cast<Changes*>(changes);
  ++c.rows;
  if (std::string_view(db) != "main" || quiet_table(table)) return;
  ++c.records;
  if (c.on_record) (*c.on_record)(op, table, rowid);
}

}  // namespace

bool quiet_table(std::string_view table) {
  static constexpr std::array<std::string_view, 4> kQuiet = {"audit_log", "sync_alias", "sync_lock", "sync_tombstones"};
  return std::ranges::find(kQuiet, table) != kQuiet.end();
}

Result<void> WriteGate::open() {
  if (failed_) return err_text(*failed_);
  if (changed_ || trial_) return {};
  if (before_change_)
    if (auto r = before_change_(); !r) {
      failed_ = r.error();
      return std::unexpected(r.error());
    }
  changed_ = true;
  return {};
}

Result<void> WriteGate::ran(bool loud, bool changed) {
  if (changed_ || !loud || !changed) return {};
  if (before_change_) return err_text(kBackupFirst);  // invariant 2: not a failure of the gate
  changed_ = true;
  return {};
}

Result<sqlite3_stmt*> StmtCache::bind(const std::string& sql, std::span<const SqlValue> params) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    bool loud = false;
    if (gate_) sqlite3_set_authorizer(db_, note_writes, &loud);
    auto st = prepare(db_, sql);
    if (gate_) sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (!st) return std::unexpected(st.error());
    if (!*st) return err_text("empty statement: " + sql);
    if (!loud) quiet_.insert(st->get());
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
  // Whatever call runs a statement that may write, the gate is around it.
  const bool gated = gate_ && !sqlite3_stmt_readonly(st);
  if (gated)
    if (auto opened = gate_->open(); !opened) return std::unexpected(opened.error());
  Changes changes{.on_record = on_record_ ? &on_record_ : nullptr};
  const std::int64_t before = sqlite3_total_changes64(db_);  // its triggers' changes count too
  if (gated) sqlite3_update_hook(db_, note_change, &changes);
  int rc = sqlite3_step(st);
  if (gated) sqlite3_update_hook(db_, nullptr, nullptr);
  if (gated && (rc == SQLITE_ROW || rc == SQLITE_DONE)) {
    // SQLite tells no change of a table without rowid, nor of one emptied at once: those count as records.
    const bool changed = changes.records > 0 || sqlite3_total_changes64(db_) - before > changes.rows;
    if (auto r = gate_->ran(!quiet_.contains(st), changed); !r) {
      sqlite3_reset(st);
      return std::unexpected(r.error());
    }
  }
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
