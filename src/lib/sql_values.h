// Values crossing the SQL bridge: JSON parameters bound as SQL values, and SQL
// column values read back as JSON.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace harvel {

// NULL, INTEGER, REAL or TEXT; the bridge never binds a BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// One statement of a batch.
struct Stmt {
  std::string sql;
  nlohmann::json params = nlohmann::json::array();
};

struct ExecResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
  nlohmann::json to_json() const {
    return {{"rowsAffected", rows_affected}, {"lastInsertId", last_insert_id}};
  }
};

SqlValue json_to_sql_value(const nlohmann::json& value);

// An INTEGER or REAL as a number; none for NULL and TEXT.
inline std::optional<double> number_of(const SqlValue& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}
std::vector<SqlValue> json_to_sql_values(const nlohmann::json& params);

// Binds one value at 1-based `index`.
int bind_value(sqlite3_stmt* st, int index, const SqlValue& value);

// Column `col` of the current row as JSON.
nlohmann::json column_to_json(sqlite3_stmt* st, int col);

// The same value appended to `out` as compact JSON text, without building a JSON value:
// large query results are written straight into the reply.
void append_column_json(std::string& out, sqlite3_stmt* st, int col);

// `text` (valid UTF-8) as a JSON string, escaped as the JSON writer escapes it.
void append_json_string(std::string& out, std::string_view text);

}  // namespace harvel
