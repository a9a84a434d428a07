// Small value rules shared by the sync document's writer, reader and merge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace harvel {

// A JSON number written without fraction or exponent that fits a signed 64-bit integer.
std::optional<std::int64_t> whole_number(const nlohmann::json& value);

// A whole number, or 0 for anything else (missing, text, fraction, too large).
std::int64_t whole_or_zero(const nlohmann::json* value);

// A farm's identity as every copy makes it: 24 lower-case hexadecimal characters.
bool is_farm_identity(std::string_view text);

// Column `col` of the current row as the document carries it: a BLOB becomes
// its bytes read as UTF-8 (bad sequences replaced), an infinite REAL null.
nlohmann::json document_value(sqlite3_stmt* st, int col);

// A fixed order on document values, the same in both engines: null, then numbers
// (as doubles; false and true as 0 and 1), then texts by their UTF-8 bytes, then
// arrays and objects, which only a foreign file holds, all alike. Gives <0, 0 or >0.
int compare_document_values(const nlohmann::json& a, const nlohmann::json& b);

// The largest figure any form accepts (a measure, an amount, a count): past
// it a value is a slip or a forgery, never a farm's record.
inline constexpr double kLargestFigure = 1e12;

// A text of the form year-month-day naming a day of the calendar.
bool is_calendar_day(std::string_view text);

// The first value of a sync document's tables that no form of this program
// would store in its column: a number column holding anything but a finite
// number within kLargestFigure, a date column anything but a day (or, where
// the date is optional, null or empty), a flag anything but 0 or 1. Gives the
// failure's text, kBadSyncValue followed by the table and, where the row has a
// code, ": " and the code; nothing when every value fits.
inline constexpr const char* kBadSyncValue = "NOT_SYNC_FILE: a value no form would store, in ";
class CompactDocument;
std::optional<std::string> misfit_value(const CompactDocument& doc);

// The system clock in Unix milliseconds; 0 before 1970.
std::int64_t now_millis();

}  // namespace harvel
