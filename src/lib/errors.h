// Error texts shared by every command: a command fails with exactly one text.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace harvel {

template <class T>
using Result = std::expected<T, std::string>;

// Fixed texts the front end recognises.
inline constexpr const char* kDatabaseNotOpen = "database not open";
inline constexpr const char* kNoFarmOpen = "no farm open";
inline constexpr const char* kFarmNotFound = "farm not found";
inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";
inline constexpr const char* kInvalidUtf8Path = "path contains invalid UTF-8 characters";

inline std::unexpected<std::string> err_text(std::string text) {
  return std::unexpected(std::move(text));
}

// A failure told in parts besides its sentence, so the page words it without
// cutting the sentence apart: what failed (a code the page has words for),
// the path it names, and the system's own reason.
struct ErrorParts {
  std::string code;
  std::string path;
  std::string reason;
};

// Separates an error's sentence from the JSON of its parts; the bridge takes
// it off, so a caller of the bridge reads the sentence alone, as before.
inline constexpr char kPartsMark = '\x1f';

// `sentence` carrying `parts`.
std::string with_parts(std::string sentence, const ErrorParts& parts);

// The sentence of an error text and the compact JSON of its parts, ASCII only
// ("" when it carries none).
std::pair<std::string, std::string> split_parts(std::string_view text);

// "<system message> (os error N)" for an operating-system failure.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);

}  // namespace harvel
