/*
 * Carries values across the SQL bridge in both directions. JSON parameters become SqlValue
 * variants, which bind_value hands to a statement; columns of the current row come back either as
 * JSON values (column_to_json) or as JSON text appended to a buffer (append_column_json). The two
 * ways back must agree for each column type, so a change to one belongs in the other too. What
 * JSON can't carry is replaced: a non-finite REAL by null, a BLOB by a text giving its size,
 * ill-formed UTF-8 by its repaired form.
 */
#include "lib/sql_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "lib/utf8.h"

namespace harvel {

SqlValue json_to_sql_value(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
    case T::discarded:
      return std::monostate{};
    case T::boolean:
      return std::int64_t{v.get<bool>() ? 1 : 0};
    case T::number_integer:
      return v.get<std::int64_t>();
    case T::number_unsigned: {
      auto u = v.get<std::uint64_t>();
      // SQLite integers are signed 64-bit. 9223372036854775807 still passes as an integer;
      // 9223372036854775808 goes on as a REAL, which may lose low digits but never turns negative.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(u);
      return static_cast<double>(u);
    }
    case T::number_float:
      return v.get<double>();
    case T::string:
      return v.get<std::string>();
    default:  // array, object, binary: their compact JSON text, keys sorted
      return v.dump();
  }
}

std::vector<SqlValue> json_to_sql_values(const nlohmann::json& params) {
  std::vector<SqlValue> out;
  // Anything but an array, null and objects included, counts as no parameters rather than as an
  // error.
  if (!params.is_array()) return out;
  out.reserve(params.size());
  for (const auto& p : params) out.push_back(json_to_sql_value(p));
  return out;
}

int bind_value(sqlite3_stmt* st, int index, const SqlValue& value) {
  struct Binder {
    sqlite3_stmt* st;
    int i;
    int operator()(std::monostate) const { return sqlite3_bind_null(st, i); }
    int operator()(std::int64_t n) const { return sqlite3_bind_int64(st, i, n); }
    int operator()(double d) const { return sqlite3_bind_double(st, i, d); }
    int operator()(const std::string& s) const {
      // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so `value` may be destroyed
      // before the statement is stepped.
      return sqlite3_bind_text64(st, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  };
  return std::visit(Binder{st, index}, value);
}

nlohmann::json column_to_json(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(st, col);
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(st, col);
      if (!std::isfinite(d)) return nullptr;
      return d;
    }
    case SQLITE_TEXT: {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      // Asked after sqlite3_column_text, which may convert the value to UTF-8: the count must be
      // that of the converted text.
      int n = sqlite3_column_bytes(st, col);
      return utf8_lossy(std::string_view(text ? text : "", static_cast<std::size_t>(n)));
    }
    case SQLITE_BLOB:
      return "<blob " + std::to_string(sqlite3_column_bytes(st, col)) + " bytes>";
    default:
      return nullptr;
  }
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes of multi-byte UTF-8 characters (0x80 and up) compare above 0x20 and
    // are copied unescaped.
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the run before the escaped byte. For a"b the quote at 1 copies "a" and sets `plain`
    // to 2; the append after the loop adds "b".
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

void append_column_json(std::string& out, sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: {
      // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars can't
      // run out of room.
      char buf[24];
      auto end = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(st, col)).ptr;
      out.append(buf, end);
      return;
    }
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(st, col);
      if (!std::isfinite(d)) {
        out += "null";
        return;
      }
      // The JSON writer's own number form (the routine its serializer calls), so
      // both paths print a REAL alike, without a JSON value and its text per number.
      char buf[64];
      out.append(buf, nlohmann::detail::to_chars(buf, buf + sizeof buf, d));
      return;
    }
    case SQLITE_TEXT: {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      std::string_view bytes(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
      // Valid text is escaped straight from SQLite's buffer; only damaged text pays for a repaired
      // copy.
      if (is_valid_utf8(bytes)) {
        append_json_string(out, bytes);
      } else {
        append_json_string(out, utf8_lossy(bytes));
      }
      return;
    }
    case SQLITE_BLOB:
      append_json_string(out, "<blob " + std::to_string(sqlite3_column_bytes(st, col)) + " bytes>");
      return;
    default:
      out += "null";
  }
}

}  // namespace harvel
