/*
 * Runs a sync merge as a fixed sequence of passes over one database, then repairs the references
 * the passes left broken. The entry point gives the document to a short-lived merger, which stops
 * at its first error, and calls the repair only if every pass succeeded. The repair alternates
 * between asking SQLite for violations and clearing them, until none is found or its rounds run
 * out. Both stages share the caller's gate and summary.
 */
#include "sync/merge.h"

#include <cassert>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sync/merger.h"

namespace harvel {
namespace merging {

// In a table_info row, column 1 is the name and column 3 the NOT NULL flag. An unknown table gives
// no rows, so the result is an empty list rather than an error.
Result<std::vector<LocalColumn>> local_columns(StmtCache& sql, std::string_view table) {
  std::vector<LocalColumn> out;
  auto done = sql.each_row("PRAGMA table_info(" + quote_ident(table) + ")", [&](sqlite3_stmt* st) {
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_int(st, 3) != 0});
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

// SQL NULL becomes an empty string. The length comes from SQLite, so text with an embedded NUL
// byte is kept whole.
std::string text_of(sqlite3_stmt* st, int col) {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

Result<void> Merger::run(const CompactDocument& doc, bool adopt, const std::string& farm_id) {
  if (adopt) {
    SqlValue id = farm_id;
    auto r = sql_.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', ?1) "
                      "ON CONFLICT(key) DO UPDATE SET value = ?1",
                      {&id, 1});
    if (!r) return std::unexpected(r.error());
  }
  if (auto r = merge_settings(doc, adopt); !r) return r;
  if (auto r = feed_booked_before(); !r) return r;
  if (auto r = note_local_tombstones(); !r) return r;
  if (auto r = note_empty_tables(); !r) return r;
  // Tables are merged in the order of the synced list, not the document's; one the document lacks
  // is left alone.
  for (const auto& t : synced_tables()) {
    const DocTable* member = doc.table(t.name);
    if (!member) continue;
    if (auto r = merge_table(t, doc, *member); !r) return r;
  }
  if (auto r = settle_deferred(); !r) return r;
  for (auto& t : tables_) t.added.reset();  // deletes follow, and their cascades
  if (auto r = apply_file_tombstones(doc); !r) return r;
  if (auto r = keep_one_auto_move(); !r) return r;
  return settle_feed_booking();
}

}  // namespace merging

namespace {

using merging::LocalColumn;
using merging::Merger;
using merging::local_columns;
using merging::text_of;

struct Violation {
  std::string table;
  std::int64_t rowid;
  std::int64_t fk_id;
};

}  // namespace

Result<void> merge_sync_document(sqlite3* db, const CompactDocument& document, bool adopt, const std::string& farm_id,
                                 SyncSummary& summary, WriteGate& gate) {
  // Invariant 1: inside the caller's transaction, foreign keys deferred.
  assert(!sqlite3_get_autocommit(db));
  // A failed query becomes -1, so it trips the assertion too.
  assert(query_int(db, "PRAGMA defer_foreign_keys").value_or(-1) == 1);
  {
    Merger merger(db, summary, gate);
    if (auto r = merger.run(document, adopt, farm_id); !r) return r;
  }
  return repair_foreign_keys(db, summary, gate);
}

Result<void> repair_foreign_keys(sqlite3* db, SyncSummary& summary, WriteGate& gate) {
  StmtCache sql(db, &gate);
  std::map<std::string, std::vector<LocalColumn>> columns;
  // Deleting a row can break rows that point at it: if row 7 goes in round one, a row 9 that
  // refers to it shows up in round two.
  for (int round = 0; round < 10; ++round) {
    // Violations are gathered before any write, so the check is not still being stepped while its
    // tables change.
    std::vector<Violation> found;
    auto checked = sql.each_row("PRAGMA foreign_key_check", [&](sqlite3_stmt* st) {
      found.push_back({text_of(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 3)});
    });
    if (!checked) return std::unexpected(checked.error());
    if (found.empty()) return {};
    for (const auto& v : found) {
      std::optional<std::string> column;
      auto listed = sql.each_row("PRAGMA foreign_key_list(" + quote_ident(v.table) + ")", [&](sqlite3_stmt* st) {
        // Column 0 is the key's id and column 3 the referring column; for a composite key only the
        // first column listed is taken.
        if (!column && sqlite3_column_int64(st, 0) == v.fk_id) column = text_of(st, 3);
      });
      if (!listed) return std::unexpected(listed.error());
      auto cached = columns.find(v.table);
      if (cached == columns.end()) {
        auto locals = local_columns(sql, v.table);
        if (!locals) return std::unexpected(locals.error());
        cached = columns.emplace(v.table, std::move(*locals)).first;
      }
      // Stays false when no column was found, so such a row is deleted, and the column is
      // dereferenced only when it is set.
      bool nullable = false;
      for (const auto& c : cached->second)
        if (column && c.name == *column) nullable = !c.not_null;
      SqlValue id = v.rowid;
      if (nullable) {
        auto w = sql.run("UPDATE " + quote_ident(v.table) + " SET " + quote_ident(*column) + " = NULL WHERE rowid = ?",
                         {&id, 1});
        if (!w) return std::unexpected(w.error());
      } else {
        auto w = sql.run("DELETE FROM " + quote_ident(v.table) + " WHERE rowid = ?", {&id, 1});
        if (!w) return std::unexpected(w.error());
        add_count(summary.deleted, *w);  // a row named by two violations is deleted and counted once
      }
    }
  }
  return {};
}

}  // namespace harvel
