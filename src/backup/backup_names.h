// Names of backup files: the farm's prefix, the local time stamp and the kind.
// Names of one farm sort by byte order in the order of their times.
#pragma once

#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

// The farm file name without every trailing ".db", then "-": morva.db gives "morva-".
std::string prefix_for_file(std::string_view farm_file);

// The open farm's prefix; "no farm open" when none is recorded.
Result<std::string> backup_prefix(AppState& state);

// Local time as "%Y%m%d-%H%M%S" and as "%Y%m%d".
std::string local_stamp(std::time_t when);
std::string local_day(std::time_t when);

// prefix + stamp + "-" + kind + ".db".
std::string backup_file_name(std::string_view prefix, std::time_t when, std::string_view kind);

// The backup name of `when` and `kind` that no file in `folders` bears: the
// plain one, else the same followed by "_2", "_3"... before ".db", so that a
// second backup of the same second never replaces the first.
std::string free_backup_name(std::span<const std::filesystem::path> folders, std::string_view prefix, std::time_t when,
                             std::string_view kind);

// Ends with ".db", starts with `prefix`, at least 9 bytes longer, and the 8 bytes
// after the prefix are ASCII digits.
bool is_backup_name(std::string_view name, std::string_view prefix);

// A file name as text, bytes without a text form replaced by U+FFFD.
std::string file_name_text(const std::filesystem::path& path);
std::string path_text(const std::filesystem::path& path);

}  // namespace harvel
