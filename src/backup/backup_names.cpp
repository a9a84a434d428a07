/*
 * Builds and recognises backup file names made of a farm prefix, a local time stamp, a kind and
 * ".db". free_backup_name starts from the plain name and numbers it while one of the given folders
 * has it. is_backup_name reads a name back with the prefix that built it, but checks neither the
 * time nor the kind.
 */
#include "backup/backup_names.h"

#include <algorithm>

#include "lib/utf8.h"

namespace harvel {

std::string prefix_for_file(std::string_view farm_file) {
  while (farm_file.ends_with(".db")) farm_file.remove_suffix(3);
  return std::string(farm_file) + "-";
}

Result<std::string> backup_prefix(AppState& state) {
  auto farm = state.current_farm.lock();
  if (!farm) return std::unexpected(farm.error());
  if (!**farm) return err_text(kNoFarmOpen);
  return prefix_for_file((**farm)->file);
}

namespace {
std::string format_local(std::time_t when, const char* format) {
  std::tm parts{};
  localtime_r(&when, &parts);
  // strftime returns 0 when the text does not fit, which would give an empty stamp; the longer
  // format needs 15 characters for a four-digit year.
  char buf[32];
  std::size_t n = std::strftime(buf, sizeof buf, format, &parts);
  return std::string(buf, n);
}
}  // namespace

std::string local_stamp(std::time_t when) { return format_local(when, "%Y%m%d-%H%M%S"); }
std::string local_day(std::time_t when) { return format_local(when, "%Y%m%d"); }

std::string backup_file_name(std::string_view prefix, std::time_t when, std::string_view kind) {
  std::string name(prefix);
  name += local_stamp(when);
  name += "-";
  name += kind;
  name += ".db";
  return name;
}

std::string free_backup_name(std::span<const std::filesystem::path> folders, std::string_view prefix, std::time_t when,
                             std::string_view kind) {
  const std::string first = backup_file_name(prefix, when, kind);
  auto taken = [&](const std::string& name) {
    return std::ranges::any_of(folders, [&](const std::filesystem::path& folder) {
      std::error_code ec;
      // Links are not followed, so a dangling link still counts as taken.
      return std::filesystem::symlink_status(folder / name, ec).type() != std::filesystem::file_type::not_found;
    });
  };
  // Each try is cut from `first`, so numbers never pile up: "-daily.db", "-daily_2.db",
  // "-daily_3.db".
  std::string name = first;
  // "_" sorts after ".": a later backup of the same second sorts after the earlier.
  for (int n = 2; taken(name); ++n) name = first.substr(0, first.size() - 3) + "_" + std::to_string(n) + ".db";
  return name;
}

bool is_backup_name(std::string_view name, std::string_view prefix) {
  if (!name.ends_with(".db") || !name.starts_with(prefix) || name.size() < prefix.size() + 9) return false;
  // The digits keep farms apart: a "morva-2-" name also starts with "morva-", but its "-" after
  // the 2 fails here.
  for (std::size_t i = prefix.size(); i < prefix.size() + 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

std::string file_name_text(const std::filesystem::path& path) { return utf8_lossy(path.filename().native()); }
std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace harvel
