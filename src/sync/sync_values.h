// Small value rules shared by the sync document's writer, reader and merge.
#pragma once

#include <cstdint>
#include <optional>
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

// The system clock in Unix milliseconds; 0 before 1970.
std::int64_t now_millis();

}  // namespace harvel
