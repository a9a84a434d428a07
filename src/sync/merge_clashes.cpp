// Renames of unique values that clash with a local row, and the next animal code.

#include "sync/merger.h"

#include <limits>

#include "lib/name_fold.h"
#include "sync/text_caps.h"

namespace harvel::merging {

Result<bool> Merger::value_taken(std::string_view table, const std::string& column, const SqlValue& value,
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
  auto st = sql_.bind("SELECT rowid FROM " + quote_ident(table) + " WHERE " + quote_ident(column) +
                          " = ? AND rowid IS NOT ?",
                      params);
  if (!st) return std::unexpected(st.error());
  auto row = sql_.step(*st);
  if (!row) return std::unexpected(row.error());
  sqlite3_reset(*st);
  return *row;
}

namespace {

// The numbers of "S-" codes as SQLite reads them; those that do not fit (read
// as the largest integer) are left out.
constexpr const char* kCodeNumbers =
    "(SELECT CAST(SUBSTR(code, 3) AS INTEGER) AS n FROM animals WHERE code LIKE 'S-%') "
    "WHERE n >= 0 AND n < 9223372036854775807";
constexpr const char* kCodeNumber =
    "SELECT n FROM (SELECT CAST(SUBSTR(?1, 3) AS INTEGER) AS n WHERE ?1 LIKE 'S-%') "
    "WHERE n >= 0 AND n < 9223372036854775807";

}  // namespace

namespace {

// Where the file's member `table` holds column `name`, none when it does not.
std::optional<std::size_t> column_at(const CompactDocument& doc, const DocTable& table, std::string_view name) {
  const DocRow cols = doc.cols(table);
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i].is_string() && cols[i].text() == name) return i;
  return std::nullopt;
}

}  // namespace

// Whether a row of the file's member of `table` (the one being merged) holds
// `value` in `column`; names compare as the forms compare them. The file's
// values are read at the first rename of the column.
bool Merger::held_in_file(const SyncedTable& table, const std::string& column, const std::string& value) {
  const bool folded = column == "name" && table.name_keyed;
  auto [values, fresh] = file_values_.try_emplace(tomb_key(table.name, column));
  if (fresh && doc_ && member_)
    if (auto at = column_at(*doc_, *member_, column))
      for (DocRow row : doc_->rows(*member_))
        if (row.is_array() && *at < row.size() && row[*at].is_string())
          values->second.insert(folded ? fold_name(row[*at].text()) : std::string(row[*at].text()));
  return values->second.contains(folded ? fold_name(value) : value);
}

// The highest "S-" number of the farm and of the file's animals, none when neither has one.
Result<std::optional<std::int64_t>> Merger::highest_code_number() {
  auto highest = query_one(std::string("SELECT MAX(n) FROM ") + kCodeNumbers);
  if (!highest) return std::unexpected(highest.error());
  if (!doc_ || !animals_) return highest;
  const auto code_at = column_at(*doc_, *animals_, "code");
  if (!code_at) return highest;
  for (DocRow row : doc_->rows(*animals_)) {
    if (!row.is_array() || *code_at >= row.size() || !row[*code_at].is_string()) continue;
    SqlValue code = std::string(row[*code_at].text());
    auto st = sql_.bind(kCodeNumber, {&code, 1});
    if (!st) return std::unexpected(st.error());
    auto found = sql_.step(*st);
    if (!found) return std::unexpected(found.error());
    if (*found && (!*highest || sqlite3_column_int64(*st, 0) > **highest)) *highest = sqlite3_column_int64(*st, 0);
    sqlite3_reset(*st);
  }
  return highest;
}

// One past the highest "S-" number of the farm and the file, zero-filled to
// four digits, then the next ones in turn: kept in memory for the merge.
// Should the code still be taken (numbers at the top of the range), the
// lowest free number is used.
Result<std::string> Merger::next_animal_code() {
  auto code_of = [](std::int64_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return "S-" + digits;
  };
  if (!next_code_) {
    auto highest = highest_code_number();
    if (!highest) return std::unexpected(highest.error());
    next_code_ = *highest ? **highest + 1 : 1;
  }
  std::string code = code_of(*next_code_);
  auto taken = value_taken("animals", "code", code, std::nullopt);
  if (!taken) return std::unexpected(taken.error());
  if (!*taken && *next_code_ < std::numeric_limits<std::int64_t>::max()) {
    ++*next_code_;
    return code;
  }
  auto lowest = query_one(std::string("SELECT MIN(n + 1) FROM (SELECT n FROM ") + kCodeNumbers +
                          " UNION ALL SELECT 0) WHERE printf('S-%04d', n + 1) NOT IN (SELECT code FROM animals)");
  if (!lowest) return std::unexpected(lowest.error());
  return code_of(lowest->value_or(1));
}

// The one integer that `query` answers, none when NULL or no row.
Result<std::optional<std::int64_t>> Merger::query_one(const std::string& query) {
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
Result<bool> Merger::rename_clashes(const SyncedTable& table, RowValues& values, std::optional<std::int64_t> rowid) {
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
      // so that many rows sharing one taken value cost one test each. The name
      // takes no value another row of the file brings, and fits its column.
      int& n = next_suffix_.try_emplace(tomb_key(table.name, column + '\x1f' + old), 2).first->second;
      const std::size_t cap = text_cap(table.name, column);
      for (;; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        fresh = old.substr(0, bytes_of_chars(old, cap > suffix.size() ? cap - suffix.size() : 0)) + suffix;
        if (held_in_file(table, column, fresh)) continue;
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

}  // namespace harvel::merging
