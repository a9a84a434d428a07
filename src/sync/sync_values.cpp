/*
 * Decides which values of a sync document count as whole numbers, days, flags and farm identities,
 * and puts values in a fixed order. The check of a whole document walks the synced tables, matches
 * the column names of each against a constant rule list, then tests the rows by position and stops
 * at the first misfit. Reading from the database goes through one conversion that gives JSON fit
 * for the document. The functions keep no state between calls, so they need no set order.
 */
#include "sync/sync_values.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/sql_values.h"
#include "sync/compact_document.h"
#include "sync/sync_tables.h"
#include "lib/utf8.h"

namespace harvel {

std::optional<std::int64_t> whole_number(const nlohmann::json& value) {
  // The library reports unsigned numbers as integers too, so they are kept out here and get their
  // range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    // 9223372036854775807 passes; one more would turn negative in the cast, so it gives nothing.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

// A caller cannot tell a real 0 from a missing or unusable value.
std::int64_t whole_or_zero(const nlohmann::json* value) {
  if (!value) return 0;
  return whole_number(*value).value_or(0);
}

bool is_farm_identity(std::string_view text) {
  return text.size() == 24 && std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

nlohmann::json document_value(sqlite3_stmt* st, int col) {
  if (sqlite3_column_type(st, col) == SQLITE_BLOB) {
    auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, col));
    auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, col));
    // SQLite gives a null pointer for a BLOB of no bytes, and a string_view should not be built
    // from it.
    return utf8_lossy(std::string_view(bytes ? bytes : "", n));
  }
  return column_to_json(st, col);
}

namespace {
// Values of different ranks are ordered by rank alone, so any number sorts before any text, even
// "0".
int rank(const nlohmann::json& v) {
  if (v.is_null()) return 0;
  if (v.is_number() || v.is_boolean()) return 1;
  if (v.is_string()) return 2;
  return 3;
}
}  // namespace

int compare_document_values(const nlohmann::json& a, const nlohmann::json& b) {
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 1) {
    // Whole numbers past 2^53 can round to the same double and then compare equal:
    // 9007199254740993 equals 9007199254740992 here.
    const double x = a.is_boolean() ? (a.get<bool>() ? 1.0 : 0.0) : a.get<double>();
    const double y = b.is_boolean() ? (b.get<bool>() ? 1.0 : 0.0) : b.get<double>();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (ra == 2) {
    // std::string compares its chars as unsigned bytes, so the order does not depend on the
    // platform's char sign or the locale.
    const int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

// The length is tested first, which keeps every index below in range. "2024-02-29" passes,
// "2023-02-29" fails at the calendar test and "2024-2-9" at the length.
bool is_calendar_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  // The three parts may name no real day, such as month 13; building the date accepts that, and
  // ok() is what refuses it, leap years included.
  const std::chrono::year_month_day day{std::chrono::year(number(0, 4)), std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                        std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  return day.ok();
}

namespace {

enum class Kind { figure, optional_figure, day, optional_day, flag };

struct ColumnRule {
  std::string_view table;
  std::string_view column;
  Kind kind;
};

// The columns whose values the forms hold to a kind; every other column takes
// what the engine takes. Optional days and figures may be empty: older copies
// stored an empty field so.
constexpr ColumnRule kColumnRules[] = {
    {"zones", "capacity", Kind::optional_figure},
    {"purchases", "date", Kind::day},
    {"purchases", "total_price", Kind::figure},
    {"animals", "birth_date", Kind::optional_day},
    {"animals", "birth_date_estimated", Kind::flag},
    {"animals", "entry_date", Kind::day},
    {"animals", "purchase_price", Kind::optional_figure},
    {"animals", "birth_weight", Kind::optional_figure},
    {"animals", "status_date", Kind::optional_day},
    {"animals", "is_breeder", Kind::flag},
    {"animals", "separated_date", Kind::optional_day},
    {"lambings", "date", Kind::day},
    {"lambings", "born_alive", Kind::figure},
    {"lambings", "stillborn", Kind::figure},
    {"weights", "date", Kind::day},
    {"weights", "kg", Kind::figure},
    {"sales", "date", Kind::day},
    {"sales", "weight", Kind::optional_figure},
    {"sales", "price", Kind::figure},
    {"treatment_types", "active", Kind::flag},
    {"treatments", "date", Kind::day},
    {"treatments", "cost", Kind::figure},
    {"treatments", "next_date", Kind::optional_day},
    {"expenses", "date", Kind::day},
    {"expenses", "amount", Kind::figure},
    {"incomes", "date", Kind::day},
    {"incomes", "amount", Kind::figure},
    {"feed_types", "kg_per_unit", Kind::optional_figure},
    {"feed_types", "min_stock", Kind::optional_figure},
    {"feed_types", "active", Kind::flag},
    {"feed_types", "rate_qty", Kind::optional_figure},
    {"feed_moves", "date", Kind::day},
    {"feed_moves", "qty", Kind::figure},
    {"feed_moves", "unit_price", Kind::optional_figure},
    {"feed_moves", "total", Kind::optional_figure},
    {"feed_moves", "auto", Kind::flag},
    {"feed_moves", "initial", Kind::flag},
    {"lesson_slides", "sort", Kind::figure},
};

// Whether `value` fits a column of `kind`. A null fits every kind: whether the
// column may be empty is its NOT NULL's to say.
bool fits(Kind kind, const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return true;
  const auto* text = std::get_if<std::string>(&value);
  switch (kind) {
    case Kind::optional_figure:
      if (text && text->empty()) return true;
      [[fallthrough]];
    case Kind::figure: {
      // The bound applies to both signs, so -5 fits a figure while 2e12 and -2e12 do not.
      const auto v = number_of(value);
      return v && std::isfinite(*v) && std::fabs(*v) <= kLargestFigure;
    }
    case Kind::flag: {
      const auto v = number_of(value);
      // An empty optional equals neither number, so a value that is no number fails without a test
      // of its own.
      return v == 0.0 || v == 1.0;
    }
    case Kind::optional_day:
      if (text && text->empty()) return true;
      [[fallthrough]];
    // The value must be held as text: a number such as 20240229 is no day.
    case Kind::day: return text && is_calendar_day(*text);
  }
  return false;
}

}  // namespace

// Column names are resolved to positions once per table, so each row is tested by index without
// comparing names again. Tables the document lacks are passed over.
std::optional<std::string> misfit_value(const CompactDocument& doc) {
  for (const auto& table : synced_tables()) {
    const DocTable* member = doc.table(table.name);
    if (!member) continue;
    const DocRow cols = doc.cols(*member);
    // A column name listed twice gives two entries, so both positions are tested; for the code
    // shown in the error, the first one counts.
    std::vector<std::pair<std::size_t, Kind>> checked;
    std::optional<std::size_t> code_at;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      if (!cols[i].is_string()) continue;
      const std::string_view name = cols[i].text();
      if (name == "code" && !code_at) code_at = i;
      for (const auto& rule : kColumnRules)
        if (rule.table == table.name && rule.column == name) checked.emplace_back(i, rule.kind);
    }
    // Tables without a rule, such as lessons or audit_log, skip the walk over their rows.
    if (checked.empty()) continue;
    for (const DocRow row : doc.rows(*member)) {
      if (!row.is_array()) continue;
      for (const auto& [at, kind] : checked) {
        // A row shorter than the column list has no value at the later positions; those are passed
        // over, not counted as misfits.
        if (at >= row.size() || fits(kind, row[at].sql_value())) continue;
        std::string out = std::string(kBadSyncValue) + std::string(table.name);
        if (code_at && *code_at < row.size() && row[*code_at].is_string()) out += ": " + std::string(row[*code_at].text());
        return out;
      }
    }
  }
  return std::nullopt;
}

std::int64_t now_millis() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A clock set before 1970 gives a negative count, which is raised to 0.
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace harvel
