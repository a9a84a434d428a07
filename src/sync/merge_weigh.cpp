// Whether the file's version of a known row replaces the local one, and the
// cheap proof that a file row is the local row unchanged.

#include "sync/merger.h"

#include <cmath>

#include "lib/utf8.h"

namespace harvel::merging {

// Whether the file's version replaces the local row: the newer one wins. At equal
// times the one whose values, as a document carries them (references as the uids
// the copies agree on), come later in column-name order wins, so that every copy
// keeps the same version whichever it meets first; equal values keep the local row.
Result<bool> Merger::file_wins(const SyncedTable& table, const Layout& layout, DocRow row, const Incoming& in) {
  if (table.name == "feed_types") note_feed_type_order(in);
  if (table.name == "feed_moves") {
    auto decided = auto_move_wins(layout, row, in);
    if (!decided) return std::unexpected(decided.error());
    if (*decided) return **decided;
  }
  if (in.time != in.local->mtime) return in.time > in.local->mtime;
  // Most rows of a routine sync are the local row itself: proving that costs
  // one read and no copy of any value.
  auto same = same_as_local(table, layout, row, in.local->rowid);
  if (!same) return std::unexpected(same.error());
  if (*same) return false;
  auto local = local_document_row(table, layout, in.local->rowid);
  if (!local) return std::unexpected(local.error());
  for (std::size_t i = 0; i < layout.order.size(); ++i) {
    const Mapped* m = layout.order[i];
    json file_value = m->at < row.size() ? row[m->at].to_json() : json(nullptr);
    if (m->ref) {
      auto agreed = agreed_reference(m->ref->parent, file_value);
      if (!agreed) return std::unexpected(agreed.error());
      file_value = std::move(*agreed);
    }
    if (int c = compare_document_values(file_value, (*local)[i]); c != 0) return c > 0;
  }
  return false;
}

// Which file rows are the local row of their own uid, at the same time and
// shown equal by same_values: the equal-time rule would keep the local row, so
// they need nothing more. One pass over the table in its stored order, each
// row's uid looked up among the file's, reads its pages once each; a lookup a
// row, by statement or by the uid index, seeks a page of the table for every
// row. Nothing of the table is held. A row marked false goes the whole way, to
// the same decision.
Result<std::vector<bool>> Merger::unchanged_rows(const SyncedTable& table, const Layout& layout, const DocList& rows) {
  std::vector<bool> out(rows.size(), false);
  // A table that held no row as the merge began has none to match yet.
  if (TableState* state = state_of(table.name); state && state->added) return out;
  UidRows file_rows;  // uid: the row's position in the file
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const DocRow row = rows[i];
    if (!row.is_array() || layout.uid_at >= row.size() || !row[layout.uid_at].is_string()) continue;
    const std::string_view uid = row[layout.uid_at].text();
    auto deleted = tombstoned(table.name, uid);
    if (!deleted) return std::unexpected(deleted.error());
    if (*deleted) continue;
    // A uid the file gives again: that row goes the whole way.
    if (!file_rows.find(uid)) file_rows.add(uid, static_cast<std::int64_t>(i));
  }
  if (file_rows.empty()) return out;
  auto scanned = sql_.each_row(layout.scan, [&](sqlite3_stmt* st) -> Result<void> {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT) return {};
    const std::int64_t* at = file_rows.find(column_text(st, 0));
    if (!at) return {};
    const DocRow row = rows[static_cast<std::size_t>(*at)];
    const std::int64_t time =
        layout.mtime_at && *layout.mtime_at < row.size() ? row[*layout.mtime_at].whole().value_or(0) : 0;
    if (time != sqlite3_column_int64(st, 1)) return {};
    auto same = same_values(table, layout, row, st, 2);
    if (!same) return std::unexpected(same.error());
    out[static_cast<std::size_t>(*at)] = *same;
    return {};
  });
  if (!scanned) return std::unexpected(scanned.error());
  return out;
}

// The local row `rowid` checked as `same_values` does.
Result<bool> Merger::same_as_local(const SyncedTable& table, const Layout& layout, DocRow row, std::int64_t rowid) {
  return on_local_row(layout.local_select, rowid,
                      [&](sqlite3_stmt* st) { return same_values(table, layout, row, st, 0); });
}

// True when the file row's weighed values compare equal to the local row's
// (read by `st` from column `first`) as the equal-time rule compares them;
// false when that is not shown here, and the rule then runs in full, so the
// decision never depends on this shortcut.
Result<bool> Merger::same_values(const SyncedTable& table, const Layout& layout, DocRow row, sqlite3_stmt* st, int first) {
  const int type_col = first + static_cast<int>(layout.order.size());
  for (std::size_t i = 0; i < layout.order.size(); ++i) {
    const Mapped* m = layout.order[i];
    const int col = first + static_cast<int>(i);
    const DocItem item = m->at < row.size() ? row[m->at] : DocItem::none();
    std::optional<std::string_view> parent;
    if (m->ref) {
      parent = m->ref->parent;
    } else if (m->column == "source_id") {
      if (sqlite3_column_type(st, type_col) == SQLITE_TEXT)
        parent = source_table_for(table.name, column_text(st, type_col));
      if (!parent) {
        if (!item.is_null()) return false;
        continue;
      }
    } else {
      if (!same_value(st, col, item)) return false;
      continue;
    }
    // A reference: the local id's agreed uid against the file's uid.
    if (sqlite3_column_type(st, col) == SQLITE_NULL && item.is_null()) continue;
    if (sqlite3_column_type(st, col) != SQLITE_INTEGER || !item.is_string()) return false;
    auto local_uid = parent_uid_of(*parent, sqlite3_column_int64(st, col));
    if (!local_uid) return std::unexpected(local_uid.error());
    if (!local_uid->is_string()) return false;
    if (m->ref) {
      TableState* state = state_of(*parent);
      if (!state || state->has_aliases) {
        auto agreed = agreed_reference(*parent, item.to_json());
        if (!agreed) return std::unexpected(agreed.error());
        if (*agreed != *local_uid) return false;
        continue;
      }
    }
    if (item.text() != local_uid->get_ref<const std::string&>()) return false;
  }
  return true;
}

std::string_view Merger::column_text(sqlite3_stmt* st, int col) {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, col))};
}

// Whether a plain local value is shown equal to the file's, as document values compare.
bool Merger::same_value(sqlite3_stmt* st, int col, DocItem item) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
      return item.is_null();
    case SQLITE_INTEGER: {
      auto w = item.whole();
      return w && *w == sqlite3_column_int64(st, col);
    }
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(st, col);
      if (!std::isfinite(d) || item.is_null() || item.is_string()) return false;
      if (auto w = item.whole()) return static_cast<double>(*w) == d;
      const json v = item.to_json();
      return v.is_number_float() && v.get<double>() == d;
    }
    case SQLITE_TEXT: {
      const std::string_view text = column_text(st, col);
      return item.is_string() && item.text() == text && is_valid_utf8(text);
    }
    default:
      return false;
  }
}

// The values of the weighed columns of a local row as a document carries them.
Result<std::vector<json>> Merger::local_document_row(const SyncedTable& table, const Layout& layout, std::int64_t rowid) {
  const auto& columns = layout.order;
  SqlValue id = rowid;
  auto st = sql_.bind(layout.local_select, {&id, 1});
  if (!st) return std::unexpected(st.error());
  auto found = sql_.step(*st);
  if (!found) return std::unexpected(found.error());
  std::vector<json> out;
  std::optional<std::string> source_type;
  if (*found) {
    for (std::size_t i = 0; i < columns.size(); ++i) out.push_back(document_value(*st, static_cast<int>(i)));
    json type = document_value(*st, static_cast<int>(columns.size()));
    if (type.is_string()) source_type = type.get<std::string>();
  }
  sqlite3_reset(*st);
  out.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::optional<std::string_view> parent;
    if (columns[i]->ref) parent = columns[i]->ref->parent;
    else if (columns[i]->column == "source_id" && source_type) parent = source_table_for(table.name, *source_type);
    else if (columns[i]->column != "source_id") continue;
    auto uid = parent ? parent_uid(*parent, out[i]) : Result<json>(json(nullptr));
    if (!uid) return std::unexpected(uid.error());
    out[i] = std::move(*uid);
  }
  return out;
}

}  // namespace harvel::merging
