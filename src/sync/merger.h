// The merge's state and steps, shared by the merge_*.cpp files that each
// hold one step. Private to the sync folder; the interface is merge.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "lib/errors.h"
#include "sync/compact_document.h"
#include "sync/stmt_cache.h"
#include "sync/sync_document.h"
#include "sync/sync_summary.h"
#include "sync/sync_tables.h"
#include "sync/sync_values.h"

namespace harvel::merging {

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

// Uids and a number for each (a row id, or a row's place in the file), in one
// flat table: a lookup touches a slot and the uid's text, where a node-based map
// would chase pointers through the heap on each of the hundreds of thousands of
// lookups of a large import. The uids are views of the document's strings.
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
  bool empty() const { return size_ == 0; }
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

Result<std::vector<LocalColumn>> local_columns(StmtCache& sql, std::string_view table);
// A table whose rows are a pair of references and nothing more: a new row is matched by its pair.
bool pair_keyed(const SyncedTable& table);
std::string text_of(sqlite3_stmt* st, int col);

class Merger {
 public:
  Merger(sqlite3* db, SyncSummary& summary, WriteGate& gate) : sql_(db, &gate), summary_(summary) {}

  Result<void> run(const CompactDocument& doc, bool adopt, const std::string& farm_id);

  // The local row of `uid` in `table`, directly or through an alias. Without
  // `with_time` the row's mtime may be left at 0.
  Result<std::optional<LocalRow>> find_local_row_by_uid(std::string_view table, std::string_view uid,
                                                        bool with_time = true);

 private:
  // What the merge knows of a synced table besides its rows.
  struct TableState {
    std::string_view name;
    // When it held no row as the merge began: the uids added since (the file's
    // own strings) and their row ids. Kept until the first delete.
    std::optional<UidRows> added;
    bool has_aliases = false;  // rows in sync_alias
  };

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
    // The uid and mtime, then the same columns, of every row in the table's own order.
    std::string scan;
  };

  // A well-formed file row that is not deleted here: its uid, time and local row.
  struct Incoming {
    std::string_view uid;
    std::int64_t time;
    std::optional<LocalRow> local;
  };

  // The table passes and the writing of rows (merge_rows.cpp).
  TableState* state_of(std::string_view table);
  Result<void> note_empty_tables();
  void note_added(std::string_view table, std::string_view file_uid, RowValues& values, std::int64_t rowid);
  Result<std::optional<LocalRow>> row_with_uid(std::string_view table, std::string_view uid, bool with_time);
  Result<std::optional<std::int64_t>> local_id(std::string_view parent, DocItem value);
  Result<std::optional<Incoming>> incoming(const SyncedTable& table, const Layout& layout, DocRow row);
  Result<void> merge_table(const SyncedTable& table, const CompactDocument& doc, const DocTable& member);
  Result<void> park_clash_values(const SyncedTable& table, const Layout& layout,
                                 const std::vector<std::pair<DocRow, Incoming>>& updates);
  static bool all_local(const Layout& layout, const std::vector<std::string_view>& columns);
  Result<void> merge_new_row(const SyncedTable& table, const Layout& layout, DocRow row);
  Result<void> write_row(const SyncedTable& table, const Layout& layout, DocRow row, const Incoming& in);
  const std::string& insert_text(const SyncedTable& table, const std::vector<std::string_view>& columns);
  Result<void> settle_deferred();

  // Which version of a known row wins (merge_weigh.cpp).
  Result<bool> file_wins(const SyncedTable& table, const Layout& layout, DocRow row, const Incoming& in);
  Result<std::vector<bool>> unchanged_rows(const SyncedTable& table, const Layout& layout, const DocList& rows);
  Result<bool> same_as_local(const SyncedTable& table, const Layout& layout, DocRow row, std::int64_t rowid);
  Result<bool> same_values(const SyncedTable& table, const Layout& layout, DocRow row, sqlite3_stmt* st, int first);
  static std::string_view column_text(sqlite3_stmt* st, int col);
  static bool same_value(sqlite3_stmt* st, int col, DocItem item);
  Result<std::vector<json>> local_document_row(const SyncedTable& table, const Layout& layout, std::int64_t rowid);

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

  // Aliases, agreed uids and names (merge_aliases.cpp).
  Result<std::optional<std::string>> aliased_uid(std::string_view table, std::string_view uid);
  Result<json> parent_uid(std::string_view parent, const json& value);
  Result<json> parent_uid_of(std::string_view parent, std::int64_t id);
  Result<json> agreed_reference(std::string_view parent, const json& value);
  Result<std::string> agreed_uid(std::string_view parent, const std::string& local_uid);
  Result<std::optional<LocalRow>> match_by_name(std::string_view table, DocItem name, std::string_view file_uid);
  Result<std::optional<LocalRow>> match_pair(const SyncedTable& table, const Layout& layout, DocRow row,
                                             std::string_view file_uid);
  Result<std::optional<LocalRow>> matched_as_alias(std::string_view table, const std::string& query,
                                                   std::span<const SqlValue> params, std::string_view file_uid);
  Result<void> record_alias(std::string_view table, std::string_view file_uid, const std::string& local_uid);
  Result<std::vector<std::int64_t>> rows_named(std::string_view table, std::string_view name,
                                               std::optional<std::int64_t> except);
  Result<std::optional<std::string>> name_of(std::string_view table, std::int64_t rowid);
  Result<void> note_name(std::string_view table, std::int64_t rowid);

  // Clashing unique values and animal codes (merge_clashes.cpp).
  Result<bool> value_taken(std::string_view table, const std::string& column, const SqlValue& value,
                           std::optional<std::int64_t> rowid);
  Result<std::string> next_animal_code();
  Result<std::optional<std::int64_t>> highest_code_number();
  Result<std::optional<std::int64_t>> query_one(const std::string& query);
  Result<bool> rename_clashes(const SyncedTable& table, RowValues& values, std::optional<std::int64_t> rowid);
  bool held_in_file(const SyncedTable& table, const std::string& column, const std::string& value);

  // Settings (merge_settings.cpp).
  Result<void> merge_settings(const CompactDocument& doc, bool adopt);

  // The automatic feed booking (merge_feed.cpp).
  void note_feed_type_order(const Incoming& in);
  Result<std::optional<bool>> auto_move_wins(const Layout& layout, DocRow row, const Incoming& in);
  Result<void> feed_booked_before();
  Result<void> keep_one_auto_move();
  Result<void> settle_feed_booking();

  // Deletions (merge_tombstones.cpp).
  Result<void> note_local_tombstones();
  static std::string tomb_key(std::string_view table, std::string_view uid);
  // Whether the farm records the deletion of `uid` in `table`.
  Result<bool> tombstoned(std::string_view table, std::string_view uid);
  Result<void> tombstone_alias(std::string_view table, std::string_view other_uid, const std::string& local_uid);
  Result<void> apply_file_tombstones(const CompactDocument& doc);

  StmtCache sql_;
  SyncSummary& summary_;
  bool has_tombstones_ = false;  // the farm recorded deletions when the merge began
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
  // The next animal code to give, once a code clashed: above every code of the
  // farm and of the file's animals (read from `animals_`), so that a renamed row
  // takes no code that another incoming row brings.
  std::optional<std::int64_t> next_code_;
  const CompactDocument* doc_ = nullptr;
  const DocTable* animals_ = nullptr;
  const DocTable* member_ = nullptr;  // the file's member of the table being merged
  // By table and column: the file's values there, read at its first rename (names folded).
  std::unordered_map<std::string, std::unordered_set<std::string>> file_values_;
  std::string_view insert_table_;                      // the last INSERT built, for the next row
  std::vector<std::string> insert_columns_;
  std::string insert_text_;
  // Feed types whose row this merge weighed, by which side is strictly newer.
  std::vector<std::int64_t> feed_local_newer_, feed_file_newer_;
  // Before the merge: by feed type, its booked-up-to date and latest automatic
  // move's date; and the automatic moves.
  struct {
    std::map<std::int64_t, std::pair<std::optional<std::string>, std::optional<std::string>>> types;
    std::vector<std::int64_t> moves;
    void clear() {
      types.clear();
      moves.clear();
    }
  } feed_before_;
};

}  // namespace harvel::merging
