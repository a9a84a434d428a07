// Error texts shared by every command: a command fails with exactly one text.
#pragma once

#include <expected>
#include <string>
#include <system_error>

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

// "<system message> (os error N)" for an operating-system failure.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);

}  // namespace harvel
