// The time bound on SQL work: bounds nest on one connection, and a sync import
// past its bound is rolled back whole with the next command answered.
#include "lib/time_bound.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sync/farm_migrations.h"
#include "sync/gzip.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

using nlohmann::json;

constexpr const char* kEndless = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT COUNT(*) FROM r";

// An inner bound ends no later than its outer one and gives the connection back to
// it; the outer one then knows it was reached. With none held, nothing is bounded.
TEST(TimeBound, BoundsNestOnOneConnection) {
  auto db = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  const auto past = std::chrono::steady_clock::now();
  {
    TimeBound outer(db->get(), past);
    {
      TimeBound inner(db->get(), Work::merge);  // its own bound is far off: the outer one's holds
      EXPECT_EQ(inner.explained(query_int(db->get(), kEndless)).error(), "TOO_LONG");
      EXPECT_TRUE(inner.reached());
    }
    EXPECT_TRUE(outer.reached());
    EXPECT_EQ(outer.explained(query_int(db->get(), kEndless)).error(), "TOO_LONG");
  }
  // An inner bound that ends unreached hands the connection back all the same: the
  // outer one, not the one that ended, interrupts the next statement and knows it.
  // The inner one's storage outlives it here, so a connection left pointing at it
  // reads what it left rather than whatever reuses its place.
  {
    TimeBound outer(db->get(), past);
    std::optional<TimeBound> inner;
    inner.emplace(db->get(), Work::merge);
    inner.reset();
    EXPECT_EQ(outer.explained(query_int(db->get(), kEndless)).error(), "TOO_LONG");
    EXPECT_TRUE(outer.reached());
  }
  // A statement that ends is not bounded once no bound is held.
  EXPECT_EQ(query_int(db->get(), "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT 100000) "
                                 "SELECT COUNT(*) FROM r"),
            100000);
}

// A sync import past its bound: TOO_LONG, the farm as it was (no row, no lock
// row, no audit row), and the next import of the same file goes through.
TEST(TimeBound, AnImportPastItsBoundIsRolledBackWhole) {
  test::FarmFolder farm("INSERT INTO settings (key, value, mtime) VALUES ('syncFarmId', 'aaaaaaaaaaaaaaaaaaaaaaaa', 1);"
                        "INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) "
                        "VALUES ('S-0001', 'F', 'initial', '2024-01-01', 'a1', 10);");
  json rows = json::array();
  for (int i = 0; i < 2000; ++i)
    rows.push_back({"S-" + std::to_string(2000 + i), "F", "initial", "2024-01-01", "u" + std::to_string(i), 20});
  const json doc = {{"format", "morva-farm-sync"}, {"formatVersion", 1}, {"schema", current_schema_version()},
                    {"farmId", "aaaaaaaaaaaaaaaaaaaaaaaa"}, {"farmName", "Autre"}, {"animals", 2000}, {"device", "web"},
                    {"exportedAt", "2025-01-02 03:04"}, {"settings", json::array()}, {"tombstones", json::array()},
                    {"tables", {{"animals", {{"cols", {"code", "sex", "origin", "entry_date", "uid", "mtime"}}, {"rows", rows}}}}}};
  const std::string bytes = *gzip_bytes(doc.dump());
  const std::string before = test::dump_text(test::canonical_dump(farm.db()));
  {
    const test::LoweredTimeLimit limit(std::chrono::milliseconds(0));
    EXPECT_EQ(handle_request(test::raw_request("sync_import_bytes", bytes), *farm.state), Reply::error("TOO_LONG"));
  }
  EXPECT_EQ(test::dump_text(test::canonical_dump(farm.db())), before);
  EXPECT_EQ(test::count(farm.db(), "SELECT COUNT(*) FROM sync_lock"), 0);
  EXPECT_EQ(test::count(farm.db(), "SELECT COUNT(*) FROM audit_log"), 0);
  Reply again = handle_request(test::raw_request("sync_import_bytes", bytes), *farm.state);
  ASSERT_EQ(again.kind, Reply::Kind::json) << again.body;
  EXPECT_EQ(json::parse(again.body)["added"], 2000);
}

}  // namespace
}  // namespace harvel
