// The fixed description of the synced tables that the export, the reader and
// the merge share: their order, reference columns and matching rules.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace harvel {

struct RefColumn {
  std::string_view column;
  std::string_view parent;
  bool required;  // a missing parent skips the row instead of writing NULL
};

struct SyncedTable {
  std::string_view name;
  std::span<const RefColumn> refs;
  bool name_keyed;                             // matched by `name` when its uid is unknown here
  std::span<const std::string_view> clashes;   // values that must stay unique, in rename order
};

// The sixteen synced tables in the order every writer lists and the merge applies them;
// every required reference points to an earlier table.
std::span<const SyncedTable> synced_tables();

const SyncedTable* find_synced_table(std::string_view name);

// Whether the rows of `table` count in the totals a sync reports: the farm's
// records do; the audit log, which every import adds to, does not.
bool counts_in_summary(std::string_view table);

// The parent table that a money row's `source_type` names in `table`, if any.
std::optional<std::string_view> source_table_for(std::string_view table, std::string_view source_type);

}  // namespace harvel
