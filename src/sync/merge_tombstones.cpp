// Deletions: the local tombstones, the file's, and those of aliased rows.

#include "sync/merger.h"

namespace harvel::merging {

Result<void> Merger::load_local_tombstones() {
  return sql_.each_row("SELECT tbl, uid FROM sync_tombstones", [&](sqlite3_stmt* st) {
    tombstones_.insert(tomb_key(text_of(st, 0), text_of(st, 1)));
  });
}

std::string Merger::tomb_key(std::string_view table, std::string_view uid) {
  std::string k(table);
  k += '\x1f';
  k += uid;
  return k;
}

// Records the deletion of the other copy's `other_uid`, with the time of the
// local deletion, so that it travels to copies that do not know the alias.
Result<void> Merger::tombstone_alias(std::string_view table, std::string_view other_uid, const std::string& local_uid) {
  SqlValue params[] = {std::string(table), std::string(other_uid), local_uid};
  auto w = sql_.run("INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) "
                    "SELECT tbl, ?2, mtime FROM sync_tombstones WHERE tbl = ?1 AND uid = ?3",
                    params);
  if (!w) return std::unexpected(w.error());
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
    } else if (tombstones_.contains(tomb_key(table->name, uid))) {
      continue;  // known here before the merge: the insert below would be ignored
    }
    SqlValue params[] = {std::string(table->name), uid, time};
    auto t = sql_.run("INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) VALUES (?, ?, ?)", params);
    if (!t) return std::unexpected(t.error());
  }
  return {};
}

}  // namespace harvel::merging
