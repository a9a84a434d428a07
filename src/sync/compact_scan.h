// A scanner of compact sync document texts as sync_document_text writes them:
// the tables' rows found as views into the text, without parsing it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace harvel {

inline constexpr std::size_t kBad = std::string_view::npos;

// Past the JSON value that starts at `at` in compact text; kBad when it does not end.
std::size_t skip_value(std::string_view t, std::size_t at);

// One member of a document's `tables`, as views into its text.
struct TableRows {
  std::string_view name;          // the key, quotes included
  std::string_view cols;          // the array of column names
  std::size_t rows_begin = 0;     // just inside the rows' '['
  std::size_t rows_end = 0;       // at their ']'
  std::vector<std::string_view> rows;
};

// The tables' rows of a compact document text; none when its shape is not the writer's.
std::optional<std::vector<TableRows>> table_rows(std::string_view t);

}  // namespace harvel
