/*
 * Sorts a path into a farm file kind, with file system checks first and SQLite queries only for a
 * regular file that has bytes.
 */
#include "lib/farm_file.h"

#include "lib/sqlite.h"

namespace harvel {
namespace fs = std::filesystem;

// Only tables count, so a database holding nothing but views is empty, while one with three tables
// and no `schema_version` is foreign.
Result<FarmFileKind> inspect_farm_db(sqlite3* db) {
  auto tables = query_int(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table'");
  if (!tables) return std::unexpected(tables.error());
  if (*tables == 0) return FarmFileKind::empty;
  auto versioned = query_int(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='schema_version'");
  if (!versioned) return std::unexpected(versioned.error());
  return *versioned ? FarmFileKind::farm : FarmFileKind::foreign;
}

Result<FarmFileKind> inspect_farm_file(const fs::path& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  // A missing file may also set `ec`; it is let through here to be answered as a kind, not a
  // failure.
  if (ec && ec != std::errc::no_such_file_or_directory) return err_text(os_error_text(ec));
  if (!fs::exists(status)) return FarmFileKind::missing;
  if (!fs::is_regular_file(status)) return FarmFileKind::foreign;  // never read a FIFO or a device
  auto size = fs::file_size(path, ec);
  if (ec) return err_text(os_error_text(ec));
  if (size == 0) return FarmFileKind::empty;
  auto db = open_db(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::unexpected(db.error());
  // A lock held by another connection is waited on for up to 5000 ms before the queries fail as
  // busy.
  sqlite3_busy_timeout(db->get(), 5000);
  return inspect_farm_db(db->get());
}

}  // namespace harvel
