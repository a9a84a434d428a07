// The farm schema's migrations run on the host, as the front end's `migrate`
// runs them: for a site's copy of a farm, which may be of an older schema.
#pragma once

#include <cstdint>

#include "lib/errors.h"
#include "lib/sqlite.h"

namespace harvel {

// The schema version this program's migrations reach.
std::int64_t current_schema_version();

// Brings `db` to the current schema as the front end's `migrate` does: each
// missing version in its own transaction, then the indexes and triggers. On
// failure the versions already run stay; the failing one is rolled back.
// With an older `version`, it stops there, before those last indexes and triggers.
Result<void> migrate_farm(sqlite3* db, std::int64_t version = current_schema_version());

}  // namespace harvel
