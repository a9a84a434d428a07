/*
 * Upgrades a farm database script by script, each committed together with the version number it
 * reaches, so a later call after a failure resumes at the first script not yet applied.
 */
#include "sync/farm_migrations.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "sync/farm_migrations.inc"

namespace harvel {
namespace {

Result<void> run_in_transaction(sqlite3* db, const std::string& script) {
  auto tx = Transaction::begin(db, "BEGIN");
  if (!tx) return std::unexpected(tx.error());
  if (auto r = exec_script(db, script.c_str()); !r) return r;
  return tx->commit();
}

}  // namespace

std::int64_t current_schema_version() { return static_cast<std::int64_t>(std::size(kFarmMigrations)); }

Result<void> migrate_farm(sqlite3* db, std::int64_t upto) {
  if (auto r = exec_script(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"); !r) return r;
  auto st = prepare(db, "SELECT version FROM schema_version");
  if (!st) return std::unexpected(st.error());
  int rc = sqlite3_step(st->get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return err_text(sqlite_message(db));
  std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(st->get(), 0) : 0;
  // Ends the read, so the select is not still open while the scripts change the schema.
  st->reset();
  if (rc == SQLITE_DONE)
    if (auto r = exec_script(db, "INSERT INTO schema_version (version) VALUES (0)"); !r) return r;
  const std::int64_t last = current_schema_version();
  // Script i leads from version i to i + 1: at version 3 with upto 5, scripts 3 and 4 run.
  for (; version >= 0 && version < std::min(upto, last); ++version) {
    std::string script = kFarmMigrations[version];
    script += "UPDATE schema_version SET version = " + std::to_string(version + 1) + ";";
    if (auto r = run_in_transaction(db, script); !r) return r;
  }
  // Also runs when no version was missing, so this script must bear being repeated.
  if (version == last) return run_in_transaction(db, kAfterMigrations);
  return {};
}

}  // namespace harvel
