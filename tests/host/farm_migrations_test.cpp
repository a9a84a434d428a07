// The host's farm migrations: they build the schema the front end's own
// migrations build (the generated fixture), and running them again changes
// nothing. The update triggers they leave stamp a row's time only when one of
// its values changed: an edit form saved untouched leaves the row as stored.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/sqlite.h"
#include "sync/farm_migrations.h"
#include "farm_fixture.h"
#include "test_support.h"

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

// A whole row as text, every column included.
std::string row_text(sqlite3* db, const std::string& table, std::int64_t rowid) {
  auto st = prepare(db, "SELECT * FROM " + table + " WHERE rowid = " + std::to_string(rowid));
  if (!st || !*st || sqlite3_step(st->get()) != SQLITE_ROW) return "<no row>";
  json row = json::object();
  for (int i = 0; i < sqlite3_column_count(st->get()); ++i) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), i));
    row[sqlite3_column_name(st->get(), i)] = text ? json(text) : json(nullptr);
  }
  return row.dump();
}

TEST(FarmMigrations, AnUntouchedSaveLeavesTheRowAsStored) {
  struct Case {
    const char* form;
    const char* table;
    const char* make;     // the stored row, the last one inserted into `table`
    const char* save;     // the update the form sends back, every value as stored
    const char* change;   // the same with one field changed
  };
  const Case cases[] = {
      {"animal", "animals",
       "INSERT INTO animals (code, sex, origin, entry_date, name, breed, purchase_price, notes) "
       "VALUES ('S-0001', 'F', 'initial', '2024-01-01', 'Saadia', 'Sardi', 1200.5, 'calme')",
       "UPDATE animals SET ear_tag=NULL, name='Saadia', sex='F', breed='Sardi', birth_date=NULL, birth_date_estimated=0, "
       "dam_id=NULL, sire_id=NULL, purchase_price=1200.5, birth_weight=NULL, photo=NULL, notes='calme', is_breeder=0",
       "UPDATE animals SET name='Zina'"},
      {"zone", "zones", "INSERT INTO zones (name, capacity, notes) VALUES ('Est', 40, 'abri')",
       "UPDATE zones SET name='Est', capacity=40, notes='abri'", "UPDATE zones SET name='EST'"},
      {"treatment type", "treatment_types", "INSERT INTO treatment_types (name, kind) VALUES ('Vaccin', 'vaccine')",
       "UPDATE treatment_types SET name='Vaccin', kind='vaccine', notes=NULL, active=1",
       "UPDATE treatment_types SET active=0"},
      {"feed type", "feed_types", "INSERT INTO feed_types (name, unit, kg_per_unit, min_stock) VALUES ('Orge', 'sack', 50, 4)",
       "UPDATE feed_types SET name='Orge', unit='sack', kg_per_unit=50.0, min_stock=4, notes=NULL, active=1",
       "UPDATE feed_types SET name='Orge bio'"},
      {"feed rate", "feed_types",
       "INSERT INTO feed_types (name, unit, rate_qty, rate_period, auto_until) VALUES ('Orge', 'kg', 10, 'day', '2025-01-01')",
       "UPDATE feed_types SET rate_qty=10, rate_period='day'", "UPDATE feed_types SET rate_qty=5"},
      {"feed booking", "feed_types",
       "INSERT INTO feed_types (name, unit, rate_qty, rate_period, auto_until) VALUES ('Orge', 'kg', 10, 'day', '2025-01-01')",
       "UPDATE feed_types SET auto_until='2025-01-05'", "UPDATE feed_types SET active=0"},
      {"lesson", "lessons", "INSERT INTO lessons (title, subtitle, icon) VALUES ('Agnelage', 'Les bases', 'x')",
       "UPDATE lessons SET title='Agnelage', subtitle='Les bases', icon='x'", "UPDATE lessons SET subtitle='La suite'"},
      {"slide", "lesson_slides",
       "INSERT INTO lessons (title) VALUES ('L'); INSERT INTO lesson_slides (lesson_id, sort, title, body) VALUES (1, 0, 'Avant', 'box')",
       "UPDATE lesson_slides SET title='Avant', stage=NULL, body='box', tip=NULL, art=NULL, photo=NULL",
       "UPDATE lesson_slides SET tip='tot'"},
      {"setting", "settings", "INSERT INTO settings (key, value) VALUES ('farmName', 'Harvel')",
       "UPDATE settings SET value='Harvel'", "UPDATE settings SET value='Harvel 2'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    test::TempDir dir;
    auto db = open_db((dir / "farm.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(migrate_farm(db->get()));
    ASSERT_TRUE(exec_script(db->get(), c.make));
    const std::string table = c.table;
    const std::int64_t rowid = *query_int(db->get(), "SELECT max(rowid) FROM " + table);
    // An earlier time and a past updated_at, so that any rewrite would show.
    ASSERT_TRUE(exec_script(db->get(), ("UPDATE " + table + " SET mtime = 5").c_str()));
    if (table == "animals") {
      ASSERT_TRUE(exec_script(db->get(), "UPDATE animals SET updated_at = '2024-01-01 08:00:00'"));
    }
    const std::string stored = row_text(db->get(), table, rowid);
    ASSERT_TRUE(exec_script(db->get(), c.save));
    std::string saved = row_text(db->get(), table, rowid);
    if (std::string(c.form) == "feed booking") {
      // The booking's date moves; the row's time does not.
      EXPECT_EQ(json::parse(saved)["mtime"], "5");
      EXPECT_EQ(json::parse(saved)["auto_until"], "2025-01-05");
    } else {
      EXPECT_EQ(saved, stored);
    }
    ASSERT_TRUE(exec_script(db->get(), c.change));
    EXPECT_GT(*query_int(db->get(), "SELECT mtime FROM " + table + " WHERE rowid = " + std::to_string(rowid)), 5);
  }
}

}  // namespace
}  // namespace harvel
