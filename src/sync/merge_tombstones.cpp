// Deletions: the local tombstones, the file's, and those of aliased rows.

#include "sync/merger.h"

namespace harvel::merging {

// The farm's deletions are asked of its table one uid at a time, never held:
// a farm may keep millions of them, and an import's memory must not grow with them.
Result<void> Merger::note_local_tombstones() {
  auto any = query_one("SELECT EXISTS (SELECT 1 FROM sync_tombstones)");
  if (!any) return std::unexpected(any.error());
  has_tombstones_ = any->value_or(0) != 0;
  return {};
}

std::string Merger::tomb_key(std::string_view table, std::string_view uid) {
  std::string k(table);
  k += '\x1f';
  k += uid;
  return k;
}

Result<bool> Merger::tombstoned(std::string_view table, std::string_view uid) {
  if (!has_tombstones_) return false;
  SqlValue params[] = {std::string(table), std::string(uid)};
  auto st = sql_.bind("SELECT 1 FROM sync_tombstones WHERE tbl = ? AND uid = ?", params);
  if (!st) return std::unexpected(st.error());
  auto row = sql_.step(*st);
  if (!row) return std::unexpected(row.error());
  sqlite3_reset(*st);
  return *row;
}

// Records the deletion of the other copy's `other_uid`, with the time of the
// local deletion, so that it travels to copies that do not know the alias.
Result<void> Merger::tombstone_alias(std::string_view table, std::string_view other_uid, const std::string& local_uid) {
  SqlValue params[] = {std::string(table), std::string(other_uid), local_uid};
  auto w = sql_.run("INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) "
                    "SELECT tbl, ?2, mtime FROM sync_tombstones WHERE tbl = ?1 AND uid = ?3",
                    params);
  if (!w) return std::unexpected(w.error());
  add_count(summary_.recorded, *w);
  return {};
}

Result<void> Merger::apply_file_tombstones(const CompactDocument& doc) {
  for (const auto e : doc.tombstones()) {
    if (!e.is_array() || e.size() < 2 || !e[0].is_string() || !e[1].is_string()) continue;
    const SyncedTable* table = find_synced_table(e[0].text());
    if (!table) continue;
    const std::string uid(e[1].text());
    std::int64_t time = e.size() > 2 ? e[2].whole().value_or(0) : 0;
    auto local = find_local_row_by_uid(table->name, uid);
    if (!local) return std::unexpected(local.error());
    if (*local) {
      SqlValue id = (*local)->rowid;
      auto d = sql_.run("DELETE FROM " + quote_ident(table->name) + " WHERE rowid = ?", {&id, 1});
      if (!d) return std::unexpected(d.error());
      if (counts_in_summary(table->name)) add_count(summary_.deleted, *d);
    } else {
      auto known = tombstoned(table->name, uid);
      if (!known) return std::unexpected(known.error());
      if (*known) continue;  // known here already: the insert below would be ignored
    }
    SqlValue params[] = {std::string(table->name), uid, time};
    auto t = sql_.run("INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) VALUES (?, ?, ?)", params);
    if (!t) return std::unexpected(t.error());
    // A row deleted here recorded its own deletion (and counts as deleted): this one no row here had.
    add_count(summary_.recorded, *t);
  }
  return {};
}

}  // namespace harvel::merging
