#include "backup/retention.h"

#include <algorithm>
#include <vector>

#include "backup/backup_names.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

bool is_protected(const fs::path& p, std::span<const fs::path> protect) {
  for (const auto& q : protect) {
    if (p == q) return true;
    std::error_code ec;
    if (fs::equivalent(p, q, ec) && !ec) return true;
  }
  return false;
}

}  // namespace

void prune_backups(const fs::path& folder, std::string_view prefix, std::span<const fs::path> protect) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::path> kept;
  std::vector<fs::path> leftovers;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = file_name_text(it->path());
    if (is_backup_name(name, prefix)) {
      kept.push_back(it->path());
    } else if (auto cut = name.rfind(".db.tmp"); cut != std::string::npos &&
               (name.ends_with(".db.tmp") || name.ends_with(".db.tmp-journal")) &&
               is_backup_name(name.substr(0, cut + 3), prefix)) {
      leftovers.push_back(it->path());  // a copy cut short by a crash; never a backup
    }
  }
  for (const auto& p : leftovers) fs::remove(p, ec);
  std::sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  for (std::size_t first = 0; kept.size() - first > kBackupsKept; ++first) {
    if (!is_protected(kept[first], protect)) fs::remove(kept[first], ec);
  }
}

}  // namespace harvel
