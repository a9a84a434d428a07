/*
 * Builds the operating-system error texts, and joins a sentence to its parts so that `split_parts`
 * can separate them again.
 */
#include "lib/errors.h"

#include <cstring>

#include <nlohmann/json.hpp>

namespace harvel {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) {
  // Only in these two categories is the value an errno number that strerror can word; another
  // category's number would get an unrelated text.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return os_error_text(ec.value());
  return ec.message();
}

std::string with_parts(std::string sentence, const ErrorParts& parts) {
  nlohmann::ordered_json json{{"code", parts.code}, {"path", parts.path}, {"reason", parts.reason}};
  // ASCII only: the parts travel in a header; a path's bytes that are not UTF-8 are replaced.
  return std::move(sentence) + kPartsMark + json.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::pair<std::string, std::string> split_parts(std::string_view text) {
  // The first mark is the divider: JSON escapes control characters, so the parts cannot hold a raw
  // one, but a sentence containing it would be cut early.
  const auto at = text.find(kPartsMark);
  if (at == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

}  // namespace harvel
