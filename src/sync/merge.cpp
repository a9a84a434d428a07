#include "sync/merge.h"

#include <algorithm>
#include <cmath>
#include <cassert>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "farms/farm_names.h"
#include "lib/name_fold.h"
#include "lib/utf8.h"
#include "sync/stmt_cache.h"
#include "sync/sync_document.h"
#include "sync/sync_tables.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

using nlohmann::json;

struct LocalRow {
  std::int64_t rowid;
  std::int64_t mtime;
};

struct LocalColumn {
  std::string name;
  bool not_null;
};

// The columns a row writes and their values, in step.
struct RowValues {
  std::vector<std::string_view> columns;
  std::vector<SqlValue> params;

  void add(std::string_view column, SqlValue value) {
    columns.push_back(column);
    params.push_back(std::move(value));
  }
  SqlValue* find(std::string_view column) {
    auto it = std::find(columns.begin(), columns.end(), column);
    return it == columns.end() ? nullptr : &params[static_cast<std::size_t>(it - columns.begin())];
  }
  void erase(std::string_view column) {
    auto it = std::find(columns.begin(), columns.end(), column);
    if (it == columns.end()) return;
    params.erase(params.begin() + (it - columns.begin()));
    columns.erase(it);
  }
};

// Uids and their row ids, in one flat table: a lookup touches a slot and the
// uid's text, where a node-based map would chase pointers through the heap on
// each of the hundreds of thousands of lookups of a large import. The uids are
// views of the document's strings.
class UidRows {
 public:
  // The row id of `uid`, or null.
  const std::int64_t* find(std::string_view uid) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = hash_of(uid);
    for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (s.hash == 0) return nullptr;
      if (s.hash == h && s.uid == uid) return &s.rowid;
    }
  }
  // Adds `uid`, which is not there yet. Grows with the rows kept, never from
  // the count of entries a file claims.
  void add(std::string_view uid, std::int64_t rowid) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    place({hash_of(uid), uid, rowid});
    ++size_;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::string_view uid;
    std::int64_t rowid = 0;
  };
  static std::uint64_t hash_of(std::string_view uid) { return std::hash<std::string_view>{}(uid) | 1; }
  std::size_t mask() const { return slots_.size() - 1; }
  void place(const Slot& slot) {
    std::size_t i = slot.hash & mask();
    while (slots_[i].hash != 0) i = (i + 1) & mask();
    slots_[i] = slot;
  }
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.hash != 0) place(s);
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

struct DeferredRef {
  std::string_view table;
  std::int64_t rowid;
  std::string column;
  std::string_view parent;
  std::string parent_uid;
};

Result<std::vector<LocalColumn>> local_columns(StmtCache& sql, std::string_view table) {
  std::vector<LocalColumn> out;
  auto done = sql.each_row("PRAGMA table_info(" + quote_ident(table) + ")", [&](sqlite3_stmt* st) {
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_int(st, 3) != 0});
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

std::string text_of(sqlite3_stmt* st, int col) {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

class Merger {
 public:
  Merger(sqlite3* db, SyncSummary& summary) : sql_(db), summary_(summary) {}

  Result<void> run(const CompactDocument& doc, bool adopt, const std::string& farm_id) {
    if (adopt) {
      SqlValue id = farm_id;
      auto r = sql_.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', ?1) "
                        "ON CONFLICT(key) DO UPDATE SET value = ?1",
                        {&id, 1});
      if (!r) return std::unexpected(r.error());
    }
    if (auto r = merge_settings(doc, adopt); !r) return r;
    if (auto r = load_local_tombstones(); !r) return r;
    if (auto r = note_empty_tables(); !r) return r;
    for (const auto& t : synced_tables()) {
      const DocTable* member = doc.table(t.name);
      if (!member) continue;
      if (auto r = merge_table(t, doc, *member); !r) return r;
    }
    if (auto r = settle_deferred(); !r) return r;
    for (auto& t : tables_) t.added.reset();  // deletes follow, and their cascades
    if (auto r = apply_file_tombstones(doc); !r) return r;
    auto dup = sql_.run(
        "DELETE FROM feed_moves WHERE auto = 1 AND id NOT IN (SELECT id FROM (SELECT id, ROW_NUMBER() OVER "
        "(PARTITION BY type_id, substr(date, 1, 7) ORDER BY qty DESC, uid) AS rn FROM feed_moves WHERE auto = 1) "
        "WHERE rn = 1)");
    if (!dup) return std::unexpected(dup.error());
    add_count(summary_.deleted, *dup);
    return {};
  }

  // The local row of `uid` in `table`, directly or through an alias. Without
  // `with_time` the row's mtime may be left at 0.
  Result<std::optional<LocalRow>> find_local_row_by_uid(std::string_view table, std::string_view uid,
                                                        bool with_time = true) {
    auto direct = row_with_uid(table, uid, with_time);
    if (!direct || *direct) return direct;
    auto alias = aliased_uid(table, uid);
    if (!alias) return std::unexpected(alias.error());
    if (!*alias) return std::optional<LocalRow>{};
    return row_with_uid(table, **alias, with_time);
  }

 private:
  // What the merge knows of a synced table besides its rows.
  struct TableState {
    std::string_view name;
    // When it held no row as the merge began: the uids added since (the file's
    // own strings) and their row ids. Kept until the first delete.
    std::optional<UidRows> added;
    bool has_aliases = false;  // rows in sync_alias
  };

  TableState* state_of(std::string_view table) {
    for (auto& t : tables_)
      if (t.name == table) return &t;
    return nullptr;
  }

  // Notes which synced tables hold no row and which have aliases, before the first write.
  Result<void> note_empty_tables() {
    for (const auto& t : synced_tables()) {
      auto any = query_one("SELECT EXISTS (SELECT 1 FROM " + std::string(t.name) + ")");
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
  void note_added(std::string_view table, std::string_view file_uid, RowValues& values, std::int64_t rowid) {
    TableState* state = state_of(table);
    if (!state || !state->added) return;
    SqlValue* uid = values.find("uid");
    auto* text = uid ? std::get_if<std::string>(uid) : nullptr;
    if (text && *text == file_uid) state->added->add(file_uid, rowid);
    else state->added.reset();
  }

  // The local uid that an alias gives the other copy's `uid`, if any.
  Result<std::optional<std::string>> aliased_uid(std::string_view table, std::string_view uid) {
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

  // In a table that had no rows when the merge began, the rows this merge added
  // are all there is: a uid not among them needs no query, nor does the row id
  // of one that is.
  Result<std::optional<LocalRow>> row_with_uid(std::string_view table, std::string_view uid, bool with_time) {
    if (TableState* state = state_of(table); state && state->added) {
      const std::int64_t* row = state->added->find(uid);
      if (!row) return std::optional<LocalRow>{};
      if (!with_time) return std::optional<LocalRow>(LocalRow{*row, 0});
    }
    SqlValue param = std::string(uid);
    auto st = sql_.bind("SELECT rowid, COALESCE(mtime, 0) FROM " + std::string(table) + " WHERE uid = ?", {&param, 1});
    if (!st) return std::unexpected(st.error());
    auto row = sql_.step(*st);
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<LocalRow>{};
    LocalRow out{sqlite3_column_int64(*st, 0), sqlite3_column_int64(*st, 1)};
    sqlite3_reset(*st);
    return std::optional<LocalRow>(out);
  }

  Result<std::optional<std::int64_t>> local_id(std::string_view parent, DocItem value) {
    if (!value.is_string()) return std::optional<std::int64_t>{};
    auto row = find_local_row_by_uid(parent, value.text(), false);
    if (!row) return std::unexpected(row.error());
    return *row ? std::optional<std::int64_t>((*row)->rowid) : std::nullopt;
  }

  Result<void> merge_settings(const CompactDocument& doc, bool adopt) {
    for (const auto e : doc.settings()) {
      if (!e.is_array() || e.empty() || !e[0].is_string()) continue;
      const std::string key(e[0].text());
      if (is_local_setting(key)) continue;
      json value = e.size() > 1 ? e[1].to_json() : json(nullptr);
      if (key == "farmName" && value.is_string()) value = cap_farm_name(value.get_ref<const std::string&>());
      std::int64_t time = e.size() > 2 ? e[2].whole().value_or(0) : 0;
      SqlValue k = key;
      auto st = sql_.bind("SELECT COALESCE(mtime, 0), value FROM settings WHERE key = ?", {&k, 1});
      if (!st) return std::unexpected(st.error());
      auto row = sql_.step(*st);
      if (!row) return std::unexpected(row.error());
      bool exists = *row;
      std::int64_t local_time = exists ? sqlite3_column_int64(*st, 0) : 0;
      // At equal times the greater value wins, as for rows.
      bool tie_won = exists && time == local_time && compare_document_values(value, document_value(*st, 1)) > 0;
      sqlite3_reset(*st);
      if (!(adopt || !exists || time > local_time || tie_won)) continue;
      SqlValue params[] = {key, json_to_sql_value(value), time};
      auto w = sql_.run("INSERT INTO settings (key, value, mtime) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT(key) DO UPDATE SET value = ?2, mtime = ?3",
                        params);
      if (!w) return std::unexpected(w.error());
    }
    return {};
  }

  Result<void> load_local_tombstones() {
    return sql_.each_row("SELECT tbl, uid FROM sync_tombstones", [&](sqlite3_stmt* st) {
      tombstones_.insert(tomb_key(text_of(st, 0), text_of(st, 1)));
    });
  }

  static std::string tomb_key(std::string_view table, std::string_view uid) {
    std::string k(table);
    k += '\x1f';
    k += uid;
    return k;
  }

  // A file column that feeds a local column; `ref` when it holds a reference.
  struct Mapped {
    std::size_t at;
    std::string column;
    const RefColumn* ref = nullptr;
  };

  // The column layout of one table member: which file position feeds which local column.
  struct Layout {
    std::vector<Mapped> mapped;
    std::vector<LocalColumn> parkable;                         // clash columns that the file carries
    std::size_t uid_at = 0;
    std::optional<std::size_t> mtime_at, source_type_at, name_at;
    bool local_mtime = false;
    // The columns the equal-time rule weighs, by name, and the query that reads them.
    std::vector<const Mapped*> order;
    std::string local_select;
    // The same columns after the row id and mtime, of the row that has a given uid.
    std::string select_by_uid;
  };

  // A well-formed file row that is not deleted here: its uid, time and local row.
  struct Incoming {
    std::string_view uid;
    std::int64_t time;
    std::optional<LocalRow> local;
  };

  Result<std::optional<Incoming>> incoming(const SyncedTable& table, const Layout& layout, DocRow row) {
    if (!row.is_array()) return std::optional<Incoming>{};
    auto item = [&](std::optional<std::size_t> at) -> std::optional<DocItem> {
      return at && *at < row.size() ? std::optional<DocItem>(row[*at]) : std::nullopt;
    };
    auto uid_item = item(layout.uid_at);
    if (!uid_item || !uid_item->is_string()) return std::optional<Incoming>{};
    std::string_view file_uid = uid_item->text();
    if (!tombstones_.empty() && tombstones_.contains(tomb_key(table.name, file_uid))) return std::optional<Incoming>{};
    auto found = find_local_row_by_uid(table.name, file_uid);
    if (!found) return std::unexpected(found.error());
    auto mtime = item(layout.mtime_at);
    return std::optional<Incoming>(Incoming{file_uid, mtime ? mtime->whole().value_or(0) : 0, *found});
  }

  Result<void> merge_table(const SyncedTable& table, const CompactDocument& doc, const DocTable& member) {
    auto locals = local_columns(sql_, table.name);
    if (!locals) return std::unexpected(locals.error());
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
    weighed += std::string(has_source_id ? "source_type" : "NULL") + " FROM " + std::string(table.name);
    layout.local_select = "SELECT " + weighed + " WHERE rowid = ?";
    layout.select_by_uid = "SELECT rowid, COALESCE(mtime, 0), " + weighed + " WHERE uid = ?";

    // Pass 1: the rows known here that the file changes, in file order.
    std::vector<std::pair<DocRow, Incoming>> updates;
    // The rows not known here, for pass 2: a row found here, or one that is no
    // row at all, is looked up once.
    std::vector<std::uint32_t> unknown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const DocRow row = rows[i];
      auto same = unchanged(table, layout, row);
      if (!same) return std::unexpected(same.error());
      if (*same) continue;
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
  Result<void> park_clash_values(const SyncedTable& table, const Layout& layout,
                                 const std::vector<std::pair<DocRow, Incoming>>& updates) {
    parked_.clear();
    if (layout.parkable.empty()) return {};
    assert(std::none_of(table.refs.begin(), table.refs.end(), [](const RefColumn& r) { return r.required; }));
    std::string text = "UPDATE " + std::string(table.name) + " SET ";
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
  static bool all_local(const Layout& layout, const std::vector<std::string_view>& columns) {
    return std::ranges::all_of(columns, [&](std::string_view column) {
      return (column == "mtime" && layout.local_mtime) ||
             std::ranges::any_of(layout.mapped, [&](const Mapped& m) { return m.column == column; });
    });
  }

  // A file row unknown here: deleted through its alias, matched by name, or added.
  Result<void> merge_new_row(const SyncedTable& table, const Layout& layout, DocRow row) {
    auto in = incoming(table, layout, row);
    if (!in) return std::unexpected(in.error());
    if (!*in || (*in)->local) return {};
    std::string_view file_uid = (*in)->uid;
    if (table.name_keyed) {
      // A name matched earlier, and deleted here since: the file's row is deleted too.
      auto alias = aliased_uid(table.name, file_uid);
      if (!alias) return std::unexpected(alias.error());
      if (*alias && tombstones_.contains(tomb_key(table.name, **alias))) return tombstone_alias(table.name, file_uid, **alias);
      if (layout.name_at && *layout.name_at < row.size()) {
        auto match = match_by_name(table.name, row[*layout.name_at], file_uid);
        if (!match) return std::unexpected(match.error());
        (*in)->local = *match;
      }
    }
    return write_row(table, layout, row, **in);
  }

  // Whether the file's version replaces the local row: the newer one wins. At equal
  // times the one whose values, as a document carries them (references as the uids
  // the copies agree on), come later in column-name order wins, so that every copy
  // keeps the same version whichever it meets first; equal values keep the local row.
  Result<bool> file_wins(const SyncedTable& table, const Layout& layout, DocRow row, const Incoming& in) {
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

  // True when the file row is the local row of its own uid, at the same time and
  // shown equal by same_values: the equal-time rule would keep the local row, so
  // the row costs this one query. False sends the row the whole way.
  Result<bool> unchanged(const SyncedTable& table, const Layout& layout, DocRow row) {
    if (!row.is_array() || layout.uid_at >= row.size() || !row[layout.uid_at].is_string()) return false;
    const std::string_view uid = row[layout.uid_at].text();
    if (!tombstones_.empty() && tombstones_.contains(tomb_key(table.name, uid))) return false;
    const std::int64_t time =
        layout.mtime_at && *layout.mtime_at < row.size() ? row[*layout.mtime_at].whole().value_or(0) : 0;
    return on_local_row(layout.select_by_uid, std::string(uid), [&](sqlite3_stmt* st) -> Result<bool> {
      if (time != sqlite3_column_int64(st, 1)) return false;
      return same_values(table, layout, row, st, 2);
    });
  }

  // The local row `rowid` checked as `same_values` does.
  Result<bool> same_as_local(const SyncedTable& table, const Layout& layout, DocRow row, std::int64_t rowid) {
    return on_local_row(layout.local_select, rowid,
                        [&](sqlite3_stmt* st) { return same_values(table, layout, row, st, 0); });
  }

  // `check` of the row that `query` finds for `key`; false when there is none.
  template <class Check>
  Result<bool> on_local_row(const std::string& query, SqlValue key, Check&& check) {
    auto st = sql_.bind(query, {&key, 1});
    if (!st) return std::unexpected(st.error());
    auto found = sql_.step(*st);
    if (!found) return std::unexpected(found.error());
    if (!*found) return false;
    Result<bool> out = check(*st);
    sqlite3_reset(*st);
    return out;
  }

  // True when the file row's weighed values compare equal to the local row's
  // (read by `st` from column `first`) as the equal-time rule compares them;
  // false when that is not shown here, and the rule then runs in full, so the
  // decision never depends on this shortcut.
  Result<bool> same_values(const SyncedTable& table, const Layout& layout, DocRow row, sqlite3_stmt* st, int first) {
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

  static std::string_view column_text(sqlite3_stmt* st, int col) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, col))};
  }

  // Whether a plain local value is shown equal to the file's, as document values compare.
  static bool same_value(sqlite3_stmt* st, int col, DocItem item) {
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
  Result<std::vector<json>> local_document_row(const SyncedTable& table, const Layout& layout, std::int64_t rowid) {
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

  // The uid the copies agree on for the row of `parent` whose id is `value`, or null.
  Result<json> parent_uid(std::string_view parent, const json& value) {
    auto id = whole_number(value);
    if (!id) return json(nullptr);
    return parent_uid_of(parent, *id);
  }

  // Kept for the merge: a row keeps its id and uid through the table passes
  // (updates never write uid; deletes come after), and the aliases that make a
  // uid agreed clear it when they change. A missing row is not kept, since a
  // later insert may take its id.
  Result<json> parent_uid_of(std::string_view parent, std::int64_t id) {
    auto& known = parent_uids_[parent];
    if (auto it = known.find(id); it != known.end()) return it->second;
    SqlValue param = id;
    auto st = sql_.bind("SELECT uid FROM " + std::string(parent) + " WHERE id = ?", {&param, 1});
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
  Result<json> agreed_reference(std::string_view parent, const json& value) {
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
  Result<std::string> agreed_uid(std::string_view parent, const std::string& local_uid) {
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

  // Writes the file row over `in.local` when the file's is strictly newer, or adds it.
  Result<void> write_row(const SyncedTable& table, const Layout& layout, DocRow row, const Incoming& in) {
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
        values.add(m.column, value.sql_value());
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
        std::string text = "UPDATE " + std::string(table.name) + " SET ";
        for (std::size_t i = 0; i < values.columns.size(); ++i)
          text += (i ? ", " : "") + quote_ident(values.columns[i]) + " = ?";
        text += " WHERE rowid = ?";
        values.params.push_back(rowid);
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
  const std::string& insert_text(const SyncedTable& table, const std::vector<std::string_view>& columns) {
    if (insert_table_ == table.name && std::ranges::equal(insert_columns_, columns)) return insert_text_;
    insert_table_ = table.name;
    insert_columns_.assign(columns.begin(), columns.end());
    insert_text_ = table.name == "treatment_animals" ? "INSERT OR IGNORE INTO " : "INSERT INTO ";
    insert_text_ += std::string(table.name) + " (";
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      insert_text_ += (i ? ", " : "") + quote_ident(columns[i]);
      marks += i ? ", ?" : "?";
    }
    insert_text_ += ") VALUES (" + marks + ")";
    return insert_text_;
  }

  // The local namesake of a new row, recorded as an alias of the file's uid. A
  // text name matches as the forms compare names (see rows_named); any other
  // value as SQLite compares it.
  Result<std::optional<LocalRow>> match_by_name(std::string_view table, DocItem name, std::string_view file_uid) {
    std::string text = "SELECT rowid, COALESCE(mtime, 0), uid FROM " + std::string(table);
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
    auto st = sql_.bind(text, {&param, 1});
    if (!st) return std::unexpected(st.error());
    auto row = sql_.step(*st);
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<LocalRow>{};
    LocalRow found{sqlite3_column_int64(*st, 0), sqlite3_column_int64(*st, 1)};
    std::string local_uid = text_of(*st, 2);
    sqlite3_reset(*st);
    SqlValue params[] = {std::string(table), std::string(file_uid), local_uid};
    auto w = sql_.run("INSERT OR REPLACE INTO sync_alias (tbl, other_uid, local_uid) VALUES (?, ?, ?)", params);
    if (!w) return std::unexpected(w.error());
    if (TableState* state = state_of(table)) state->has_aliases = true;
    agreed_.clear();
    parent_uids_.clear();
    return std::optional<LocalRow>(found);
  }

  // The rows of name-keyed `table`, other than `except`, whose name is `name` as
  // the forms compare names (fold_name: composition, blanks and Unicode case
  // folded; SQLite's NOCASE folds A to Z only): the one spelled exactly so first,
  // then by rowid.
  Result<std::vector<std::int64_t>> rows_named(std::string_view table, std::string_view name,
                                               std::optional<std::int64_t> except) {
    if (names_.table != table) {
      names_.table = table;
      names_.rows.clear();
      auto loaded = sql_.each_row("SELECT rowid, name FROM " + std::string(table), [&](sqlite3_stmt* st) {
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
  Result<std::optional<std::string>> name_of(std::string_view table, std::int64_t rowid) {
    SqlValue id = rowid;
    auto st = sql_.bind("SELECT name FROM " + std::string(table) + " WHERE rowid = ?", {&id, 1});
    if (!st) return std::unexpected(st.error());
    auto row = sql_.step(*st);
    if (!row) return std::unexpected(row.error());
    std::optional<std::string> out;
    if (*row) out = text_of(*st, 0);
    sqlite3_reset(*st);
    return out;
  }

  // Notes the name that row `rowid` of name-keyed `table` holds after a write.
  Result<void> note_name(std::string_view table, std::int64_t rowid) {
    if (names_.table != table) return {};  // read whole at its first use
    auto current = name_of(table, rowid);
    if (!current) return std::unexpected(current.error());
    if (*current) names_.rows[fold_name(**current)].push_back(rowid);
    return {};
  }

  // Records the deletion of the other copy's `other_uid`, with the time of the
  // local deletion, so that it travels to copies that do not know the alias.
  Result<void> tombstone_alias(std::string_view table, std::string_view other_uid, const std::string& local_uid) {
    SqlValue params[] = {std::string(table), std::string(other_uid), local_uid};
    auto w = sql_.run("INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) "
                      "SELECT tbl, ?2, mtime FROM sync_tombstones WHERE tbl = ?1 AND uid = ?3",
                      params);
    if (!w) return std::unexpected(w.error());
    return {};
  }

  Result<bool> value_taken(std::string_view table, const std::string& column, const SqlValue& value,
                           std::optional<std::int64_t> rowid) {
    if (std::holds_alternative<std::monostate>(value)) return false;
    if (const auto* text = std::get_if<std::string>(&value); text && column == "name") {
      if (const SyncedTable* t = find_synced_table(table); t && t->name_keyed) {
        auto same = rows_named(table, *text, rowid);
        if (!same) return std::unexpected(same.error());
        return !same->empty();
      }
    }
    SqlValue params[] = {value, rowid ? SqlValue(*rowid) : SqlValue(std::monostate{})};
    auto st = sql_.bind("SELECT rowid FROM " + std::string(table) + " WHERE " + quote_ident(column) +
                            " = ? AND rowid IS NOT ?",
                        params);
    if (!st) return std::unexpected(st.error());
    auto row = sql_.step(*st);
    if (!row) return std::unexpected(row.error());
    sqlite3_reset(*st);
    return *row;
  }

  // One past the highest "S-" number, zero-filled to four digits. Numbers
  // that do not fit (SQLite reads them as the largest integer) are skipped;
  // should the result still be taken, the lowest free number is used.
  Result<std::string> next_animal_code() {
    static const std::string kNumbers =
        "(SELECT CAST(SUBSTR(code, 3) AS INTEGER) AS n FROM animals WHERE code LIKE 'S-%') "
        "WHERE n >= 0 AND n < 9223372036854775807";
    auto code_of = [](std::int64_t n) {
      std::string digits = std::to_string(n);
      if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
      return "S-" + digits;
    };
    auto highest = query_one("SELECT MAX(n) FROM " + kNumbers);
    if (!highest) return std::unexpected(highest.error());
    std::string code = code_of(*highest ? **highest + 1 : 1);
    auto taken = value_taken("animals", "code", code, std::nullopt);
    if (!taken) return std::unexpected(taken.error());
    if (!*taken) return code;
    auto lowest = query_one("SELECT MIN(n + 1) FROM (SELECT n FROM " + kNumbers +
                            " UNION ALL SELECT 0) WHERE printf('S-%04d', n + 1) NOT IN (SELECT code FROM animals)");
    if (!lowest) return std::unexpected(lowest.error());
    return code_of(lowest->value_or(1));
  }

  // The one integer that `query` answers, none when NULL or no row.
  Result<std::optional<std::int64_t>> query_one(const std::string& query) {
    auto st = sql_.bind(query);
    if (!st) return std::unexpected(st.error());
    auto row = sql_.step(*st);
    if (!row) return std::unexpected(row.error());
    std::optional<std::int64_t> out;
    if (*row && sqlite3_column_type(*st, 0) != SQLITE_NULL) out = sqlite3_column_int64(*st, 0);
    sqlite3_reset(*st);
    return out;
  }

  // Replaces clashing unique values; true when anything was renamed.
  Result<bool> rename_clashes(const SyncedTable& table, RowValues& values, std::optional<std::int64_t> rowid) {
    bool any = false;
    for (auto clash : table.clashes) {
      SqlValue* value = values.find(clash);
      if (!value) continue;
      const std::string column(clash);
      auto taken = value_taken(table.name, column, *value, rowid);
      if (!taken) return std::unexpected(taken.error());
      if (!*taken) continue;
      std::string old = std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : "";
      std::string fresh;
      if (clash == "code") {
        auto code = next_animal_code();
        if (!code) return std::unexpected(code.error());
        fresh = *code;
      } else {
        // The search goes on from the last number given for this value in this merge,
        // so that many rows sharing one taken value cost one test each.
        int& n = next_suffix_.try_emplace(tomb_key(table.name, column + '\x1f' + old), 2).first->second;
        for (;; ++n) {
          fresh = old + " (" + std::to_string(n) + ")";
          auto again = value_taken(table.name, column, fresh, rowid);
          if (!again) return std::unexpected(again.error());
          if (!*again) break;
        }
      }
      summary_.renamed.push_back(old + " \u2192 " + fresh);
      *value = fresh;
      any = true;
    }
    return any;
  }

  Result<void> settle_deferred() {
    for (const auto& d : deferred_) {
      auto parent = find_local_row_by_uid(d.parent, d.parent_uid, false);
      if (!parent) return std::unexpected(parent.error());
      if (!*parent) continue;
      SqlValue params[] = {(*parent)->rowid, d.rowid};
      auto w = sql_.run("UPDATE " + std::string(d.table) + " SET " + quote_ident(d.column) + " = ? WHERE rowid = ?",
                        params);
      if (!w) return std::unexpected(w.error());
    }
    return {};
  }

  Result<void> apply_file_tombstones(const CompactDocument& doc) {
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
        auto d = sql_.run("DELETE FROM " + std::string(table->name) + " WHERE rowid = ?", {&id, 1});
        if (!d) return std::unexpected(d.error());
        if (counts_in_summary(table->name)) add_count(summary_.deleted, *d);
      }
      SqlValue params[] = {std::string(table->name), uid, time};
      auto t = sql_.run("INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) VALUES (?, ?, ?)", params);
      if (!t) return std::unexpected(t.error());
    }
    return {};
  }

  StmtCache sql_;
  SyncSummary& summary_;
  std::unordered_set<std::string> tombstones_;
  std::vector<DeferredRef> deferred_;
  std::unordered_set<std::int64_t> parked_;               // rows of the current table awaiting pass 1
  std::unordered_map<std::string, int> next_suffix_;      // table, column and value: next " (n)" to try
  std::unordered_map<std::string, std::string> agreed_;   // table and local uid: the uid the copies agree on
  // Parent table (a name from the synced tables' description) and row id: the agreed uid.
  std::unordered_map<std::string_view, std::unordered_map<std::int64_t, json>> parent_uids_;
  std::vector<TableState> tables_;  // one for each synced table
  // The rows of one name-keyed table by the fold of every name they held in this
  // merge; each is read again before it counts.
  struct {
    std::string_view table;
    std::unordered_map<std::string, std::vector<std::int64_t>> rows;
  } names_;
  std::string_view insert_table_;                      // the last INSERT built, for the next row
  std::vector<std::string> insert_columns_;
  std::string insert_text_;
};

struct Violation {
  std::string table;
  std::int64_t rowid;
  std::int64_t fk_id;
};

}  // namespace

Result<void> merge_sync_document(sqlite3* db, const CompactDocument& document, bool adopt, const std::string& farm_id,
                                 SyncSummary& summary) {
  // Invariant 1: inside the caller's transaction, under the sync lock, foreign keys deferred.
  assert(!sqlite3_get_autocommit(db));
  assert(query_int(db, "SELECT COUNT(*) FROM sync_lock").value_or(-1) == 1);
  assert(query_int(db, "PRAGMA defer_foreign_keys").value_or(-1) == 1);
  {
    Merger merger(db, summary);
    if (auto r = merger.run(document, adopt, farm_id); !r) return r;
  }
  return repair_foreign_keys(db, summary);
}

Result<void> repair_foreign_keys(sqlite3* db, SyncSummary& summary) {
  StmtCache sql(db);
  std::map<std::string, std::vector<LocalColumn>> columns;
  for (int round = 0; round < 10; ++round) {
    std::vector<Violation> found;
    auto checked = sql.each_row("PRAGMA foreign_key_check", [&](sqlite3_stmt* st) {
      found.push_back({text_of(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 3)});
    });
    if (!checked) return std::unexpected(checked.error());
    if (found.empty()) return {};
    for (const auto& v : found) {
      std::optional<std::string> column;
      auto listed = sql.each_row("PRAGMA foreign_key_list(" + quote_ident(v.table) + ")", [&](sqlite3_stmt* st) {
        if (!column && sqlite3_column_int64(st, 0) == v.fk_id) column = text_of(st, 3);
      });
      if (!listed) return std::unexpected(listed.error());
      auto cached = columns.find(v.table);
      if (cached == columns.end()) {
        auto locals = local_columns(sql, v.table);
        if (!locals) return std::unexpected(locals.error());
        cached = columns.emplace(v.table, std::move(*locals)).first;
      }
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
