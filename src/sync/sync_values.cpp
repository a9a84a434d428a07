#include "sync/sync_values.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>

#include "lib/sql_values.h"
#include "lib/utf8.h"

namespace harvel {

std::optional<std::int64_t> whole_number(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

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
    return utf8_lossy(std::string_view(bytes ? bytes : "", n));
  }
  return column_to_json(st, col);
}

namespace {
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
    const double x = a.is_boolean() ? (a.get<bool>() ? 1.0 : 0.0) : a.get<double>();
    const double y = b.is_boolean() ? (b.get<bool>() ? 1.0 : 0.0) : b.get<double>();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (ra == 2) {
    const int c = a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

std::int64_t now_millis() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace harvel
