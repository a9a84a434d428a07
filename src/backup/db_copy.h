// Whole-database copies through SQLite's online backup interface, and the
// integrity check every backup must pass before it counts.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "lib/errors.h"
#include "lib/sqlite.h"

namespace harvel {

// How long a busy or locked source is retried before the copy gives up.
inline constexpr std::chrono::seconds kBusyRetryLimit{10};

// Copies database "main" of `from` over database "main" of `to`, 256 pages a
// step, yielding between steps. Fails with SQLite's message; a busy source
// fails once `busy_limit` has passed. On failure `to` holds no committed part
// of the copy (its write transaction is rolled back).
Result<void> copy_database(sqlite3* from, sqlite3* to,
                           std::chrono::milliseconds busy_limit = kBusyRetryLimit);

// "PRAGMA integrity_check" on an open connection: success when its first row is
// "ok", else "integrity_check: " and that row, or SQLite's message when it cannot run.
inline constexpr const char* kIntegrityCheck = "integrity_check: ";
Result<void> check_integrity(sqlite3* db);

// Opens `path` read-only (never creating it), its pages read into a large cache
// and never through a memory map, so that a file cut short meanwhile is an I/O
// error rather than a crash.
Result<DbHandle> open_to_check(const std::filesystem::path& path);

// Opens `path` as open_to_check does and checks it as above.
Result<void> verify_backup(const std::filesystem::path& path);

}  // namespace harvel
