// Farm files for the sync tests: real databases made with the front end's
// schema script, and a canonical dump of a farm to compare merge results.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "lib/sqlite.h"
#include "farm_fixture.h"

namespace harvel::test {

std::filesystem::path fixtures_dir();

// A new farm database at `path`, at schema version 10 with the sync triggers.
DbHandle make_farm_db(const std::filesystem::path& path);

void exec_sql(sqlite3* db, const std::string& sql);
nlohmann::json query(sqlite3* db, const std::string& sql);
std::int64_t count(sqlite3* db, const std::string& sql);

// The farm's rows by uid: settings, every synced table (references as parent
// uids; `id`, `created_at`, `updated_at` and `ts` left out), tombstones and
// aliases, each sorted; a time after 2001 written "now". With `skip_last_audit`
// the last `audit_log` row (an import's own) is left out.
nlohmann::json canonical_dump(sqlite3* db, bool skip_last_audit = false);

// The dump as text: one member per line, one row per line.
std::string dump_text(const nlohmann::json& dump);

// "ok" from both integrity_check and an empty foreign_key_check, else what they say.
std::string check_farm(sqlite3* db);

}  // namespace harvel::test
