#include "backup/retention.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "backup/backup_names.h"
#include "lib/files.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

// True for a temporary copy of `prefix` or one of its companions, left by a crash.
bool is_leftover(const std::string& name, std::string_view prefix) {
  auto cut = name.rfind(".db.tmp");
  if (cut == std::string::npos || !is_backup_name(name.substr(0, cut + 3), prefix)) return false;
  std::string_view rest = std::string_view(name).substr(cut + 7);
  // "-XXXXXX": an external copy's temporary name of its own.
  bool unique = rest.size() == 7 && rest[0] == '-' &&
                std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  return rest.empty() || unique || rest == "-journal" || rest == "-wal" || rest == "-shm";
}

bool is_protected(const fs::path& p, std::span<const fs::path> protect) {
  for (const auto& q : protect) {
    if (p == q) return true;
    std::error_code ec;
    if (fs::equivalent(p, q, ec) && !ec) return true;
  }
  return false;
}

}  // namespace

void remove_backup_leftovers(const fs::path& folder, std::string_view prefix, std::span<const fs::path> protect) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  std::vector<fs::path> leftovers;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    if (is_leftover(file_name_text(it->path()), prefix) && !is_protected(it->path(), protect))
      leftovers.push_back(it->path());
  for (const auto& p : leftovers) fs::remove(p, ec);
}

void prune_backups(const fs::path& folder, std::string_view prefix, std::span<const fs::path> protect) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::path> kept;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_backup_name(file_name_text(it->path()), prefix)) kept.push_back(it->path());
  }
  remove_backup_leftovers(folder, prefix, protect);
  std::sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  for (std::size_t first = 0; kept.size() - first > kBackupsKept; ++first) {
    if (!is_protected(kept[first], protect)) remove_file_free_later(kept[first], ec);
  }
}

}  // namespace harvel
