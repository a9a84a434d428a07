// JSON parsing with bounds checked while the text is read: hostile input can
// neither nest deep enough to overflow a later recursive walk (dump, compare,
// conversion to SQL text) nor build a tree larger than the caller allows.
#pragma once

#include <cstddef>
#include <expected>
#include <istream>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

namespace harvel {

struct JsonBounds {
  std::size_t max_depth = 128;  // arrays and objects inside each other
  // Estimated memory of the parsed tree (values, members, strings), counted as it grows.
  std::size_t max_tree_bytes = std::numeric_limits<std::size_t>::max();
};

enum class JsonFault { syntax, too_deep, too_large };

// The value of `text`, or why it was refused; the parse stops at the first
// bound crossed, so nothing beyond it is ever built.
std::expected<nlohmann::json, JsonFault> parse_json_bounded(std::string_view text, const JsonBounds& bounds);
// The same over a stream, read to its end (only blanks may follow the value).
std::expected<nlohmann::json, JsonFault> parse_json_bounded(std::istream& in, const JsonBounds& bounds);

}  // namespace harvel
