// Taking a command's named arguments out of its request, with the argument
// errors the page sees when one is missing or of the wrong kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/command.h"
#include "lib/errors.h"
#include "lib/sql_values.h"

namespace harvel {

inline constexpr const char* kNulInPath = "path contains a NUL character";

// `text` as a local path; refused when it holds a NUL (the system would cut it
// short there) or is not absolute (dialogs always give absolute paths).
Result<std::filesystem::path> checked_local_path(std::string_view text);

// A path argument: a URL when it has a scheme of two or more letters, else a plain path.
struct FilePath {
  std::string text;
  bool is_url = false;
  // The local file it names, checked as by `checked_local_path`; a URL other than "file:" is refused.
  Result<std::filesystem::path> local_path() const;
};

FilePath parse_file_path(std::string text);

class Args {
 public:
  // The arguments of `request`; errors name the command the request names.
  explicit Args(const Request& request) : request_(request), command_(request.name) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::uint32_t> u32(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<nlohmann::json> array(std::string_view key) const;
  Result<std::vector<Stmt>> statements(std::string_view key) const;
  Result<FilePath> file_path(std::string_view key) const;

 private:
  // The member named `key`, nullptr when missing, or the raw-payload error.
  Result<const nlohmann::json*> member(std::string_view key) const;
  std::string error(std::string_view key, std::string_view detail) const;
  std::string missing(std::string_view key) const;

  const Request& request_;
  std::string_view command_;
};

// The reader's description of a value that is not of the expected kind.
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace harvel
