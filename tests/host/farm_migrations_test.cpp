// The host's farm migrations: they build the schema the front end's own
// migrations build (the generated fixture), and running them again changes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/sqlite.h"
#include "sync/farm_migrations.h"
#include "farm_fixture.h"

namespace harvel {
namespace {

using nlohmann::json;

TEST(FarmMigrations, GiveTheFixturesSchema) {
  auto schema_of = [](sqlite3* db) {
    json out = json::array();
    auto st = prepare(db, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    while (st && sqlite3_step(st->get()) == SQLITE_ROW)
      out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 1)),
                     sqlite3_column_text(st->get(), 2) ? reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 2)) : ""});
    return out;
  };
  auto migrated = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  auto fixture = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(migrated && fixture);
  ASSERT_TRUE(migrate_farm(migrated->get()));
  ASSERT_TRUE(exec_script(fixture->get(), test::farm_schema().c_str()));
  EXPECT_EQ(schema_of(migrated->get()), schema_of(fixture->get()));
  EXPECT_EQ(query_int(migrated->get(), "SELECT version FROM schema_version"), current_schema_version());
  // Again on a migrated farm: nothing to do, nothing changes.
  ASSERT_TRUE(migrate_farm(migrated->get()));
  EXPECT_EQ(schema_of(migrated->get()), schema_of(fixture->get()));
}

}  // namespace
}  // namespace harvel
