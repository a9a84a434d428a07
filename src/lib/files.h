// Whole-file reads and crash-safe writes used by every file the host owns.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/errors.h"

namespace harvel {

// The file's bytes, or the OS error text.
Result<std::string> read_file(const std::filesystem::path& path);

// Writes `bytes` to a temporary name beside `path`, syncs it, renames it over
// `path` and syncs the folder. On failure `path` is untouched and the
// temporary file is removed. `temp_suffix` names the temporary file.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                               std::string_view temp_suffix = ".tmp");

// Renames `path` to the first free name of `<path><suffix>`, `<path><suffix>.1`,
// `<path><suffix>.2`, … without ever replacing a file; gives the new path, or the OS error text.
Result<std::filesystem::path> keep_aside(const std::filesystem::path& path, std::string_view suffix);

// fsync of a file or folder by path.
Result<void> sync_path(const std::filesystem::path& path);

}  // namespace harvel
