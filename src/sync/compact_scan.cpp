/*
 * Finds the table rows of a compact JSON text by matching quotes and brackets, copying none of the
 * text. table_rows steps from member to member and leans on skip_value to jump over each value.
 * The views it returns point into the caller's text, which must outlive them.
 */
#include "sync/compact_scan.h"

namespace harvel {

std::size_t skip_value(std::string_view t, std::size_t at) {
  if (at >= t.size()) return kBad;
  if (t[at] == '"') {
    for (++at; at < t.size(); ++at) {
      // The character after a backslash is stepped over, so an escaped quote does not end the
      // string.
      if (t[at] == '\\') ++at;
      else if (t[at] == '"') return at + 1;
    }
    return kBad;
  }
  if (t[at] == '[' || t[at] == '{') {
    int depth = 0;
    for (; at < t.size(); ++at) {
      const char c = t[at];
      if (c == '"') {
        at = skip_value(t, at);
        if (at == kBad) return kBad;
        // skip_value returned one past the closing quote; without this step back the loop's ++at
        // would miss the next character.
        --at;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if ((c == ']' || c == '}') && --depth == 0) {
        return at + 1;
      }
    }
    return kBad;
  }
  while (at < t.size() && t[at] != ',' && t[at] != ']' && t[at] != '}') ++at;
  return at;
}

std::optional<std::vector<TableRows>> table_rows(std::string_view t) {
  // A kBad from skip_value fails here, before substr could throw on it, so a position is tested
  // only through this.
  auto at = [&](std::size_t pos, std::string_view literal) { return pos != kBad && t.substr(pos, literal.size()) == literal; };
  if (!at(0, "{")) return std::nullopt;
  std::vector<TableRows> out;
  for (std::size_t pos = 1;;) {
    const std::size_t key_end = skip_value(t, pos);
    if (!at(pos, "\"") || !at(key_end, ":")) return std::nullopt;
    const bool tables = t.substr(pos, key_end - pos) == "\"tables\"";
    pos = key_end + 1;
    if (tables) {
      if (!at(pos, "{")) return std::nullopt;
      ++pos;
      while (!at(pos, "}")) {
        TableRows table;
        const std::size_t name_end = skip_value(t, pos);
        if (!at(pos, "\"") || !at(name_end, ":{\"cols\":")) return std::nullopt;
        table.name = t.substr(pos, name_end - pos);
        // 9 is the length of `:{"cols":`, and below also that of `,"rows":[`.
        const std::size_t cols_begin = name_end + 9;
        const std::size_t cols_end = skip_value(t, cols_begin);
        if (!at(cols_begin, "[") || !at(cols_end, ",\"rows\":[")) return std::nullopt;
        table.cols = t.substr(cols_begin, cols_end - cols_begin);
        pos = table.rows_begin = cols_end + 9;
        while (!at(pos, "]")) {
          const std::size_t row_end = skip_value(t, pos);
          if (!at(pos, "[") || row_end == kBad) return std::nullopt;
          table.rows.push_back(t.substr(pos, row_end - pos));
          pos = row_end;
          if (at(pos, ",")) ++pos;
          else if (!at(pos, "]")) return std::nullopt;
        }
        table.rows_end = pos;
        if (!at(pos, "]}")) return std::nullopt;
        pos += 2;
        out.push_back(std::move(table));
        if (at(pos, ",")) ++pos;
        else if (!at(pos, "}")) return std::nullopt;
      }
      ++pos;
    } else {
      pos = skip_value(t, pos);
    }
    // The closing brace must be the text's last byte: even a trailing newline gives none.
    if (at(pos, "}")) return pos + 1 == t.size() ? std::optional(std::move(out)) : std::nullopt;
    if (!at(pos, ",")) return std::nullopt;
    ++pos;
  }
}

}  // namespace harvel
