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

// fsync of a file or folder by path.
Result<void> sync_path(const std::filesystem::path& path);

}  // namespace harvel
