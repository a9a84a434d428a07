// The table passes of the merge: which file rows are new or changed, and the
// writing of each row, its references and its INSERT or UPDATE.

#include "sync/merger.h"
#include "sync/text_caps.h"

#include <cassert>
#include <limits>

namespace harvel::merging {

Merger::TableState* Merger::state_of(std::string_view table) {
  for (auto& t : tables_)
    if (t.name == table) return &t;
  return nullptr;
}

// Notes which synced tables hold no row and which have aliases, before the first write.
Result<void> Merger::note_empty_tables() {
  for (const auto& t : synced_tables()) {
    auto any = query_one("SELECT EXISTS (SELECT 1 FROM " + quote_ident(t.name) + ")");
    if (!any) return std::unexpected(any.error());
    TableState& state = tables_.emplace_back();
    state.name = t.name;
    if (*any == 0) state.added.emplace();
    SqlValue name = std::string(t.name);
    auto st = sql_.bind("SELECT EXISTS (SELECT 1 FROM sync_alias WHERE tbl = ?)", {&name, 1});
    if (!st) return std::unexpected(st.error());
    auto row = sql_.step(*st);
    if (!row) return std::unexpected(row.error());
    state.has_aliases = *row && sqlite3_column_int64(*st, 0) != 0;
    sqlite3_reset(*st);
  }
  return {};
}

// Keeps the uid of a row just added to a table that had none, or stops
// trusting the table's list when the row's uid is not the file's.
void Merger::note_added(std::string_view table, std::string_view file_uid, RowValues& values, std::int64_t rowid) {
  TableState* state = state_of(table);
  if (!state || !state->added) return;
  SqlValue* uid = values.find("uid");
  auto* text = uid ? std::get_if<std::string>(uid) : nullptr;
  if (text && *text == file_uid) state->added->add(file_uid, rowid);
  else state->added.reset();
}

// In a table that had no rows when the merge began, the rows this merge added
// are all there is: a uid not among them needs no query, nor does the row id
// of one that is.
Result<std::optional<LocalRow>> Merger::row_with_uid(std::string_view table, std::string_view uid, bool with_time) {
  if (TableState* state = state_of(table); state && state->added) {
    const std::int64_t* row = state->added->find(uid);
    if (!row) return std::optional<LocalRow>{};
    if (!with_time) return std::optional<LocalRow>(LocalRow{*row, 0});
  }
  SqlValue param = std::string(uid);
  auto st = sql_.bind("SELECT rowid, COALESCE(mtime, 0) FROM " + quote_ident(table) + " WHERE uid = ?", {&param, 1});
  if (!st) return std::unexpected(st.error());
  auto row = sql_.step(*st);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<LocalRow>{};
  LocalRow out{sqlite3_column_int64(*st, 0), sqlite3_column_int64(*st, 1)};
  sqlite3_reset(*st);
  return std::optional<LocalRow>(out);
}

// The local row of `uid` in `table`, directly or through an alias. Without
// `with_time` the row's mtime may be left at 0.
Result<std::optional<LocalRow>> Merger::find_local_row_by_uid(std::string_view table, std::string_view uid,
                                                              bool with_time) {
  auto direct = row_with_uid(table, uid, with_time);
  if (!direct || *direct) return direct;
  auto alias = aliased_uid(table, uid);
  if (!alias) return std::unexpected(alias.error());
  if (!*alias) return std::optional<LocalRow>{};
  return row_with_uid(table, **alias, with_time);
}

Result<std::optional<std::int64_t>> Merger::local_id(std::string_view parent, DocItem value) {
  if (!value.is_string()) return std::optional<std::int64_t>{};
  auto row = find_local_row_by_uid(parent, value.text(), false);
  if (!row) return std::unexpected(row.error());
  return *row ? std::optional<std::int64_t>((*row)->rowid) : std::nullopt;
}

Result<std::optional<Merger::Incoming>> Merger::incoming(const SyncedTable& table, const Layout& layout, DocRow row) {
  if (!row.is_array()) return std::optional<Incoming>{};
  auto item = [&](std::optional<std::size_t> at) -> std::optional<DocItem> {
    return at && *at < row.size() ? std::optional<DocItem>(row[*at]) : std::nullopt;
  };
  auto uid_item = item(layout.uid_at);
  if (!uid_item || !uid_item->is_string()) return std::optional<Incoming>{};
  std::string_view file_uid = uid_item->text();
  auto deleted = tombstoned(table.name, file_uid);
  if (!deleted) return std::unexpected(deleted.error());
  if (*deleted) return std::optional<Incoming>{};
  auto found = find_local_row_by_uid(table.name, file_uid);
  if (!found) return std::unexpected(found.error());
  auto mtime = item(layout.mtime_at);
  return std::optional<Incoming>(Incoming{file_uid, mtime ? mtime->whole().value_or(0) : 0, *found});
}

Result<void> Merger::merge_table(const SyncedTable& table, const CompactDocument& doc, const DocTable& member) {
  auto locals = local_columns(sql_, table.name);
  if (!locals) return std::unexpected(locals.error());
  doc_ = &doc;
  member_ = &member;
  if (table.name == "animals") animals_ = &member;
  const DocRow cols = doc.cols(member);
  const DocList rows = doc.rows(member);

  Layout layout;
  std::optional<std::size_t> uid_at;
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (!cols[i].is_string()) continue;
    const std::string name(cols[i].text());
    if (name == "uid" && !uid_at) uid_at = i;
    if (name == "mtime" && !layout.mtime_at) layout.mtime_at = i;
    if (name == "source_type" && !layout.source_type_at) layout.source_type_at = i;
    if (name == "name" && !layout.name_at) layout.name_at = i;
    if (name == "id" || taken.contains(name)) continue;
    for (const auto& c : *locals)
      if (c.name == name) {
        const RefColumn* ref = nullptr;
        for (const auto& r : table.refs)
          if (r.column == name) ref = &r;
        layout.mapped.push_back({i, name, ref});
        taken.insert(name);
      }
  }
  if (!uid_at) return {};
  layout.uid_at = *uid_at;
  for (const auto& c : *locals) {
    if (c.name == "mtime") layout.local_mtime = true;
    if (taken.contains(c.name) && std::find(table.clashes.begin(), table.clashes.end(), c.name) != table.clashes.end())
      layout.parkable.push_back(c);
  }
  for (const auto& m : layout.mapped)
    if (m.column != "uid" && m.column != "mtime") layout.order.push_back(&m);
  std::sort(layout.order.begin(), layout.order.end(),
            [](const Mapped* a, const Mapped* b) { return a->column < b->column; });
  bool has_source_id = false;
  std::string weighed;
  for (const auto* m : layout.order) {
    weighed += quote_ident(m->column) + ", ";
    has_source_id |= m->column == "source_id";
  }
  weighed += std::string(has_source_id ? "source_type" : "NULL") + " FROM " + quote_ident(table.name);
  layout.local_select = "SELECT " + weighed + " WHERE rowid = ?";
  layout.scan = "SELECT uid, COALESCE(mtime, 0), " + weighed;

  // Pass 1: the rows known here that the file changes, in file order.
  std::vector<std::pair<DocRow, Incoming>> updates;
  // The rows not known here, for pass 2: a row found here, or one that is no
  // row at all, is looked up once.
  std::vector<std::uint32_t> unknown;
  auto same = unchanged_rows(table, layout, rows);
  if (!same) return std::unexpected(same.error());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if ((*same)[i]) continue;
    const DocRow row = rows[i];
    auto in = incoming(table, layout, row);
    if (!in) return std::unexpected(in.error());
    if (*in && !(*in)->local) unknown.push_back(static_cast<std::uint32_t>(i));
    if (!*in || !(*in)->local) continue;
    auto wins = file_wins(table, layout, row, **in);
    if (!wins) return std::unexpected(wins.error());
    if (*wins) updates.emplace_back(row, **in);
  }
  if (auto r = park_clash_values(table, layout, updates); !r) return r;
  std::unordered_set<std::int64_t> written;
  for (auto& [row, in] : updates) {
    if (!written.insert(in.local->rowid).second) {
      // A second file row for one local row is weighed against what the first one wrote.
      auto again = find_local_row_by_uid(table.name, in.uid);
      if (!again) return std::unexpected(again.error());
      in.local = *again;
    }
    if (auto r = write_row(table, layout, row, in); !r) return r;
  }
  // Every parked row was written: clash tables have no required reference to skip one.
  if (!parked_.empty()) return err_text("a parked row was not written");

  // Pass 2: the rows new here.
  for (std::uint32_t i : unknown)
    if (auto r = merge_new_row(table, layout, rows[i]); !r) return r;
  return {};
}

// Frees the clash values of the local rows that pass 1 is about to overwrite,
// so that the file's values are tested against the table as it will be after
// the file's own updates: a code, tag or name that moved between rows of the
// other copy arrives without a rename. A nullable value parks as NULL, any
// other as itself followed by U+001F and the rowid: unique, and still counted
// by the next animal code. Pass 1 replaces them all. Runs under the sync lock,
// so the rows keep their mtime.
Result<void> Merger::park_clash_values(const SyncedTable& table, const Layout& layout,
                                       const std::vector<std::pair<DocRow, Incoming>>& updates) {
  parked_.clear();
  if (layout.parkable.empty()) return {};
  assert(std::none_of(table.refs.begin(), table.refs.end(), [](const RefColumn& r) { return r.required; }));
  std::string text = "UPDATE " + quote_ident(table.name) + " SET ";
  for (std::size_t i = 0; i < layout.parkable.size(); ++i) {
    std::string column = quote_ident(layout.parkable[i].name);
    text += (i ? ", " : "") + column + " = " + (layout.parkable[i].not_null ? column + " || char(31) || rowid" : "NULL");
  }
  text += " WHERE rowid = ?";
  for (const auto& [row, in] : updates) {
    if (!parked_.insert(in.local->rowid).second) continue;
    SqlValue rowid = in.local->rowid;
    auto w = sql_.run(text, {&rowid, 1});
    if (!w) return std::unexpected(w.error());
  }
  return {};
}

// Invariant 4: the columns a row writes are local ones, by name.
bool Merger::all_local(const Layout& layout, const std::vector<std::string_view>& columns) {
  return std::ranges::all_of(columns, [&](std::string_view column) {
    return (column == "mtime" && layout.local_mtime) ||
           std::ranges::any_of(layout.mapped, [&](const Mapped& m) { return m.column == column; });
  });
}

// A file row unknown here when the table's passes began: deleted through its
// alias, matched by name, or added; or weighed against what an earlier row of
// its uid wrote in this pass.
Result<void> Merger::merge_new_row(const SyncedTable& table, const Layout& layout, DocRow row) {
  auto in = incoming(table, layout, row);
  if (!in) return std::unexpected(in.error());
  if (!*in) return {};
  // A later row of a uid this pass already wrote is weighed against it, as in pass 1.
  if ((*in)->local) return write_row(table, layout, row, **in);
  std::string_view file_uid = (*in)->uid;
  if (table.name_keyed || pair_keyed(table)) {
    // A row matched earlier, and deleted here since: the file's row is deleted too.
    auto alias = aliased_uid(table.name, file_uid);
    if (!alias) return std::unexpected(alias.error());
    if (*alias) {
      auto deleted = tombstoned(table.name, **alias);
      if (!deleted) return std::unexpected(deleted.error());
      if (*deleted) return tombstone_alias(table.name, file_uid, **alias);
    }
    auto match = table.name_keyed ? (layout.name_at && *layout.name_at < row.size()
                                         ? match_by_name(table.name, row[*layout.name_at], file_uid)
                                         : Result<std::optional<LocalRow>>())
                                  : match_pair(table, layout, row, file_uid);
    if (!match) return std::unexpected(match.error());
    (*in)->local = *match;
  }
  return write_row(table, layout, row, **in);
}

// Writes the file row over `in.local` when the file's is strictly newer, or adds it.
Result<void> Merger::write_row(const SyncedTable& table, const Layout& layout, DocRow row, const Incoming& in) {
  auto item = [&](std::optional<std::size_t> at) -> std::optional<DocItem> {
    return at && *at < row.size() ? std::optional<DocItem>(row[*at]) : std::nullopt;
  };
  std::int64_t file_time = in.time;
  std::optional<LocalRow> local = in.local;
  // A parked row was weighed before its clash values were parked.
  if (local && !parked_.contains(local->rowid)) {
    auto wins = file_wins(table, layout, row, in);
    if (!wins) return std::unexpected(wins.error());
    if (!*wins) return {};
  }

  // Values to write, column by column.
  static const DocItem kNull = DocItem::none();
  RowValues values;
  values.columns.reserve(layout.mapped.size() + 1);
  values.params.reserve(layout.mapped.size() + 1);
  std::vector<DeferredRef> deferred;
  for (const auto& m : layout.mapped) {
    auto v = item(m.at);
    const DocItem value = v ? *v : kNull;
    if (m.ref) {
      if (value.is_null()) {
        values.add(m.column, std::monostate{});
        continue;
      }
      auto id = local_id(m.ref->parent, value);
      if (!id) return std::unexpected(id.error());
      if (*id) {
        values.add(m.column, **id);
      } else if (m.ref->required) {
        return {};  // the row cannot stand without its parent
      } else {
        values.add(m.column, std::monostate{});
        if (value.is_string())
          deferred.push_back({table.name, 0, m.column, m.ref->parent, std::string(value.text())});
      }
    } else if (m.column == "source_id") {
      auto type = item(layout.source_type_at);
      std::optional<std::string_view> parent;
      if (type && type->is_string()) parent = source_table_for(table.name, type->text());
      std::optional<std::int64_t> id;
      if (parent) {
        auto got = local_id(*parent, value);
        if (!got) return std::unexpected(got.error());
        id = *got;
      }
      values.add(m.column, id ? SqlValue(*id) : SqlValue(std::monostate{}));
    } else {
      // The reader cut texts to their column's cap when the file named its columns first.
      SqlValue v = value.sql_value();
      if (auto* text = std::get_if<std::string>(&v)) cut_to_chars(*text, text_cap(table.name, m.column));
      values.add(m.column, std::move(v));
    }
  }
  if (local) values.erase("uid");

  auto renamed = rename_clashes(table, values, local ? std::optional<std::int64_t>(local->rowid) : std::nullopt);
  if (!renamed) return std::unexpected(renamed.error());
  if (*renamed && layout.local_mtime) {
    // Later than the file's version even when this clock is behind the other copy's,
    // so that the rename travels back.
    std::int64_t stamp = std::max(now_millis(), file_time < std::numeric_limits<std::int64_t>::max() ? file_time + 1 : file_time);
    if (SqlValue* mtime = values.find("mtime")) *mtime = stamp;
    else values.add("mtime", stamp);
  }

  assert(all_local(layout, values.columns));

  std::int64_t rowid;
  if (local) {
    rowid = local->rowid;
    parked_.erase(rowid);
    if (!values.columns.empty()) {
      std::string text = "UPDATE " + quote_ident(table.name) + " SET ";
      for (std::size_t i = 0; i < values.columns.size(); ++i)
        text += (i ? ", " : "") + quote_ident(values.columns[i]) + " = ?";
      text += " WHERE rowid = ?";
      values.params.emplace_back(rowid);
      auto w = sql_.run(text, values.params);
      if (!w) return std::unexpected(w.error());
    }
    if (counts_in_summary(table.name)) add_count(summary_.updated, 1);
  } else {
    auto w = sql_.run(insert_text(table, values.columns), values.params);
    if (!w) return std::unexpected(w.error());
    if (*w == 0) return {};  // an existing pair: dropped without a count
    if (counts_in_summary(table.name)) add_count(summary_.added, 1);
    rowid = sqlite3_last_insert_rowid(sql_.db());
    note_added(table.name, in.uid, values, rowid);
  }
  if (table.name_keyed && values.find("name"))
    if (auto r = note_name(table.name, rowid); !r) return r;
  for (auto& d : deferred) {
    d.rowid = rowid;
    deferred_.push_back(std::move(d));
  }
  return {};
}

// The INSERT of `columns` into `table`; built again only when the columns change.
const std::string& Merger::insert_text(const SyncedTable& table, const std::vector<std::string_view>& columns) {
  if (insert_table_ == table.name && std::ranges::equal(insert_columns_, columns)) return insert_text_;
  insert_table_ = table.name;
  insert_columns_.assign(columns.begin(), columns.end());
  insert_text_ = table.name == "treatment_animals" ? "INSERT OR IGNORE INTO " : "INSERT INTO ";
  insert_text_ += quote_ident(table.name) + " (";
  std::string marks;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    insert_text_ += (i ? ", " : "") + quote_ident(columns[i]);
    marks += i ? ", ?" : "?";
  }
  insert_text_ += ") VALUES (" + marks + ")";
  return insert_text_;
}

Result<void> Merger::settle_deferred() {
  for (const auto& d : deferred_) {
    auto parent = find_local_row_by_uid(d.parent, d.parent_uid, false);
    if (!parent) return std::unexpected(parent.error());
    if (!*parent) continue;
    SqlValue params[] = {(*parent)->rowid, d.rowid};
    auto w = sql_.run("UPDATE " + quote_ident(d.table) + " SET " + quote_ident(d.column) + " = ? WHERE rowid = ?",
                      params);
    if (!w) return std::unexpected(w.error());
  }
  return {};
}

}  // namespace harvel::merging
