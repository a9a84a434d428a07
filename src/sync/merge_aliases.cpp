// Rows matched by name to the other copy's, their aliases, and the uids the
// copies agree on for a row.

#include "sync/merger.h"

#include "lib/name_fold.h"

namespace harvel::merging {

// The local uid that an alias gives the other copy's `uid`, if any.
Result<std::optional<std::string>> Merger::aliased_uid(std::string_view table, std::string_view uid) {
  if (TableState* state = state_of(table); state && !state->has_aliases) return std::optional<std::string>{};
  SqlValue params[] = {std::string(table), std::string(uid)};
  auto st = sql_.bind("SELECT local_uid FROM sync_alias WHERE tbl = ? AND other_uid = ?", params);
  if (!st) return std::unexpected(st.error());
  auto row = sql_.step(*st);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>{};
  std::string local_uid = text_of(*st, 0);
  sqlite3_reset(*st);
  return std::optional<std::string>(std::move(local_uid));
}

// The uid the copies agree on for the row of `parent` whose id is `value`, or null.
Result<json> Merger::parent_uid(std::string_view parent, const json& value) {
  auto id = whole_number(value);
  if (!id) return json(nullptr);
  return parent_uid_of(parent, *id);
}

// Kept for the merge: a row keeps its id and uid through the table passes
// (updates never write uid; deletes come after), and the aliases that make a
// uid agreed clear it when they change. A missing row is not kept, since a
// later insert may take its id.
Result<json> Merger::parent_uid_of(std::string_view parent, std::int64_t id) {
  auto& known = parent_uids_[parent];
  if (auto it = known.find(id); it != known.end()) return it->second;
  SqlValue param = id;
  auto st = sql_.bind("SELECT uid FROM " + quote_ident(parent) + " WHERE id = ?", {&param, 1});
  if (!st) return std::unexpected(st.error());
  auto found = sql_.step(*st);
  if (!found) return std::unexpected(found.error());
  if (!*found) {
    sqlite3_reset(*st);
    return json(nullptr);
  }
  json out = document_value(*st, 0);
  sqlite3_reset(*st);
  if (out.is_string()) {
    auto agreed = agreed_uid(parent, out.get_ref<const std::string&>());
    if (!agreed) return std::unexpected(agreed.error());
    out = std::move(*agreed);
  }
  known.emplace(id, out);
  return out;
}

// A reference from the file as the uid the copies agree on for its local row;
// unchanged when no local row answers to it.
Result<json> Merger::agreed_reference(std::string_view parent, const json& value) {
  if (!value.is_string()) return value;
  if (TableState* state = state_of(parent); state && !state->has_aliases) return value;  // its own uid, or unknown
  const std::string& uid = value.get_ref<const std::string&>();
  auto direct = row_with_uid(parent, uid, false);
  if (!direct) return std::unexpected(direct.error());
  std::optional<std::string> local_uid;
  if (*direct) {
    local_uid = uid;
  } else {
    auto alias = aliased_uid(parent, uid);
    if (!alias) return std::unexpected(alias.error());
    if (!*alias) return value;
    auto aliased = row_with_uid(parent, **alias, false);
    if (!aliased) return std::unexpected(aliased.error());
    if (!*aliased) return value;
    local_uid = std::move(*alias);
  }
  auto agreed = agreed_uid(parent, *local_uid);
  if (!agreed) return std::unexpected(agreed.error());
  return json(std::move(*agreed));
}

// The local row `local_uid` of `parent` as every copy that has met this one
// names it: the least of its own uid and the other copies' uids matched to it
// by name. Two copies that each made a zone Est name it alike once they have
// met, so equal content compares equal.
Result<std::string> Merger::agreed_uid(std::string_view parent, const std::string& local_uid) {
  if (TableState* state = state_of(parent); state && !state->has_aliases) return local_uid;
  const std::string key = tomb_key(parent, local_uid);
  if (auto it = agreed_.find(key); it != agreed_.end()) return it->second;
  SqlValue params[] = {local_uid, std::string(parent)};
  auto st = sql_.bind("SELECT MIN(u) FROM (SELECT ?1 AS u UNION ALL "
                      "SELECT other_uid FROM sync_alias WHERE tbl = ?2 AND local_uid = ?1)",
                      params);
  if (!st) return std::unexpected(st.error());
  auto found = sql_.step(*st);
  if (!found) return std::unexpected(found.error());
  std::string out = *found ? text_of(*st, 0) : local_uid;
  sqlite3_reset(*st);
  agreed_.emplace(key, out);
  return out;
}

// The first row `query` finds (its rowid, mtime and uid), recorded as an alias
// of the file's uid; none when it finds nothing.
Result<std::optional<LocalRow>> Merger::matched_as_alias(std::string_view table, const std::string& query,
                                                         std::span<const SqlValue> params, std::string_view file_uid) {
  auto st = sql_.bind(query, params);
  if (!st) return std::unexpected(st.error());
  auto found = sql_.step(*st);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::optional<LocalRow>{};
  LocalRow local{sqlite3_column_int64(*st, 0), sqlite3_column_int64(*st, 1)};
  std::string local_uid = text_of(*st, 2);
  sqlite3_reset(*st);
  if (auto r = record_alias(table, file_uid, local_uid); !r) return std::unexpected(r.error());
  return std::optional<LocalRow>(local);
}

// The local namesake of a new row, recorded as an alias of the file's uid. A
// text name matches as the forms compare names (see rows_named); any other
// value as SQLite compares it.
Result<std::optional<LocalRow>> Merger::match_by_name(std::string_view table, DocItem name, std::string_view file_uid) {
  std::string text = "SELECT rowid, COALESCE(mtime, 0), uid FROM " + quote_ident(table);
  SqlValue param;
  if (name.is_string()) {
    auto same = rows_named(table, name.text(), std::nullopt);
    if (!same) return std::unexpected(same.error());
    if (same->empty()) return std::optional<LocalRow>{};
    text += " WHERE rowid = ?";
    param = same->front();
  } else {
    text += " WHERE name = ?";
    param = name.sql_value();
  }
  return matched_as_alias(table, text, {&param, 1}, file_uid);
}

bool pair_keyed(const SyncedTable& table) { return table.name == "treatment_animals"; }

// The local row of the same pair as a new row of a pair-keyed table (a ewe
// ticked in one treatment on both copies), recorded as an alias of the file's
// uid: each copy keeps one row for the pair, and later syncs find it by either uid.
Result<std::optional<LocalRow>> Merger::match_pair(const SyncedTable& table, const Layout& layout, DocRow row,
                                                   std::string_view file_uid) {
  std::string text = "SELECT rowid, COALESCE(mtime, 0), uid FROM " + quote_ident(table.name) + " WHERE 1";
  std::vector<SqlValue> params;
  for (const RefColumn& ref : table.refs) {
    auto m = std::find_if(layout.mapped.begin(), layout.mapped.end(), [&](const Mapped& c) { return c.ref == &ref; });
    if (m == layout.mapped.end() || m->at >= row.size()) return std::optional<LocalRow>{};
    auto id = local_id(ref.parent, row[m->at]);
    if (!id) return std::unexpected(id.error());
    if (!*id) return std::optional<LocalRow>{};
    text += " AND " + quote_ident(ref.column) + " = ?";
    params.emplace_back(**id);
  }
  return matched_as_alias(table.name, text, params, file_uid);
}

// Records that the other copy's `file_uid` is the local row `local_uid`.
Result<void> Merger::record_alias(std::string_view table, std::string_view file_uid, const std::string& local_uid) {
  SqlValue params[] = {std::string(table), std::string(file_uid), local_uid};
  auto w = sql_.run("INSERT OR REPLACE INTO sync_alias (tbl, other_uid, local_uid) VALUES (?, ?, ?)", params);
  if (!w) return std::unexpected(w.error());
  if (TableState* state = state_of(table)) state->has_aliases = true;
  agreed_.clear();
  parent_uids_.clear();
  return {};
}

// The rows of name-keyed `table`, other than `except`, whose name is `name` as
// the forms compare names (fold_name: composition, blanks and Unicode case
// folded; SQLite's NOCASE folds A to Z only): the one spelled exactly so first,
// then by rowid.
Result<std::vector<std::int64_t>> Merger::rows_named(std::string_view table, std::string_view name,
                                                     std::optional<std::int64_t> except) {
  if (names_.table != table) {
    names_.table = table;
    names_.rows.clear();
    auto loaded = sql_.each_row("SELECT rowid, name FROM " + quote_ident(table), [&](sqlite3_stmt* st) {
      names_.rows[fold_name(text_of(st, 1))].push_back(sqlite3_column_int64(st, 0));
    });
    if (!loaded) {
      names_.table = {};
      return std::unexpected(loaded.error());
    }
  }
  const std::string folded = fold_name(name);
  auto it = names_.rows.find(folded);
  if (it == names_.rows.end()) return std::vector<std::int64_t>{};
  std::vector<std::int64_t>& noted = it->second;
  std::sort(noted.begin(), noted.end());
  noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
  std::vector<std::int64_t> kept;                    // the rows that still bear the name
  std::vector<std::pair<bool, std::int64_t>> found;  // (not spelled exactly so, rowid)
  for (std::int64_t rowid : noted) {
    // The row may have changed its name (or been parked) since it was noted.
    auto current = name_of(table, rowid);
    if (!current) return std::unexpected(current.error());
    if (!*current || fold_name(**current) != folded) continue;
    kept.push_back(rowid);
    if (!except || rowid != *except) found.emplace_back(**current != name, rowid);
  }
  noted = std::move(kept);  // so that rows written again and again do not pile up
  std::sort(found.begin(), found.end());
  std::vector<std::int64_t> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

// The name row `rowid` of `table` holds now, or none when the row is gone.
Result<std::optional<std::string>> Merger::name_of(std::string_view table, std::int64_t rowid) {
  SqlValue id = rowid;
  auto st = sql_.bind("SELECT name FROM " + quote_ident(table) + " WHERE rowid = ?", {&id, 1});
  if (!st) return std::unexpected(st.error());
  auto row = sql_.step(*st);
  if (!row) return std::unexpected(row.error());
  std::optional<std::string> out;
  if (*row) out = text_of(*st, 0);
  sqlite3_reset(*st);
  return out;
}

// Notes the name that row `rowid` of name-keyed `table` holds after a write.
Result<void> Merger::note_name(std::string_view table, std::int64_t rowid) {
  if (names_.table != table) return {};  // read whole at its first use
  auto current = name_of(table, rowid);
  if (!current) return std::unexpected(current.error());
  if (*current) names_.rows[fold_name(**current)].push_back(rowid);
  return {};
}

}  // namespace harvel::merging
