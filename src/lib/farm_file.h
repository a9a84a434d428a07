// What a farm database file holds, told apart without creating or changing it:
// an existing farm's file is never silently re-created or migrated into.
#pragma once

#include <sqlite3.h>

#include <filesystem>

#include "lib/errors.h"

namespace harvel {

// missing: no file. empty: zero bytes, or a database without any table.
// farm: a database with the `schema_version` table the migrations create first.
// foreign: any other database, or something that is not a regular file.
enum class FarmFileKind { missing, empty, farm, foreign };

// The kind of an open connection's "main" database, or SQLite's message.
Result<FarmFileKind> inspect_farm_db(sqlite3* db);

// The kind of the file at `path`, or SQLite's (or the system's) message when it
// cannot be read as a database. The file is opened for writing when it can be,
// without creating it, so a closed farm in WAL mode keeps no -wal or -shm beside it.
Result<FarmFileKind> inspect_farm_file(const std::filesystem::path& path);

}  // namespace harvel
