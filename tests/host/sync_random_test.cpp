// Two copies of one farm take random edits and deletes and exchange sync
// files both ways; they must end with the same rows and no newer edit lost.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "lib/command_table.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

using nlohmann::json;

struct Copy {
  test::FarmFolder farm;
  std::string prefix;  // own code range, so no code ever clashes
  int next_code = 0;
};

class Exchange {
 public:
  explicit Exchange(unsigned seed) : rng_(seed) {}

  void edit(Copy& c, int edits) {
    for (int i = 0; i < edits; ++i) {
      std::int64_t t = ++clock_;
      switch (pick(5)) {
        case 0: {  // new animal, sometimes with a mother
          std::string code = c.prefix + std::to_string(++c.next_code);
          std::string dam = pick(2) ? "(SELECT id FROM animals WHERE sex = 'F'" + any() + "animals WHERE sex = 'F'))))" : "NULL";
          c.farm.exec("INSERT INTO animals (code, name, sex, origin, entry_date, dam_id, zone_id, uid, mtime) VALUES ('" +
                      code + "', 'n" + std::to_string(t) + "', '" + (pick(2) ? "F" : "M") +
                      "', 'born', '2024-01-01', " + dam + ", (SELECT id FROM zones" + any() + "zones)))), lower(hex(randomblob(16))), " +
                      std::to_string(t) + ")");
          break;
        }
        case 1:
        case 2: {  // rename an animal: the edit to keep if it is the newest
          auto row = test::query(c.farm.db(), "SELECT uid FROM animals" + any() + "animals)))");
          if (row.empty()) break;
          std::string uid = row[0]["uid"], name = "e" + std::to_string(t);
          c.farm.exec("UPDATE animals SET name = '" + name + "', mtime = " + std::to_string(t) + " WHERE uid = '" + uid + "'");
          newest_[uid] = name;
          break;
        }
        case 3:  // weigh an animal
          c.farm.exec("INSERT INTO weights (animal_id, date, kg, uid, mtime) SELECT id, '2024-05-01', " +
                      std::to_string(pick(90) + 10) + ", lower(hex(randomblob(16))), " + std::to_string(t) +
                      " FROM animals" + any() + "animals)))");
          break;
        case 4: {  // delete a weight or an animal that nothing but its weights refers to
          auto row = test::query(c.farm.db(),
                                 pick(2) ? "SELECT 'weights' AS t, uid FROM weights" + any() + "weights)))"
                                         : "SELECT 'animals' AS t, uid FROM animals a WHERE NOT EXISTS "
                                           "(SELECT 1 FROM animals c WHERE c.dam_id = a.id)" + any() + "animals a2 WHERE NOT EXISTS (SELECT 1 FROM animals c WHERE c.dam_id = a2.id))))");
          if (row.empty()) break;
          std::string table = row[0]["t"], uid = row[0]["uid"];
          c.farm.exec("DELETE FROM " + table + " WHERE uid = '" + uid + "'");
          if (table == "animals") deleted_.insert(uid);
          break;
        }
      }
    }
  }

  static void send(Copy& from, Copy& to) {
    Reply bytes = handle_request(test::raw_request("sync_export_bytes", ""), *from.farm.state);
    ASSERT_EQ(bytes.kind, Reply::Kind::bytes) << bytes.body;
    Reply r = handle_request(test::raw_request("sync_import_bytes", bytes.body), *to.farm.state);
    ASSERT_EQ(r.kind, Reply::Kind::json) << r.body;
    ASSERT_EQ(json::parse(r.body)["renamed"], json::array());
    ASSERT_EQ(test::check_farm(to.farm.db()), "ok");
  }

  const std::map<std::string, std::string>& newest() const { return newest_; }
  const std::set<std::string>& deleted() const { return deleted_; }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // " ORDER BY id LIMIT 1 OFFSET k" with k drawn from the seeded generator, never from SQLite.
  std::string any() { return " ORDER BY id LIMIT 1 OFFSET (abs(" + std::to_string(rng_()) + ") % max(1, (SELECT COUNT(*) FROM "; }
  std::mt19937 rng_;
  // Explicit, distinct times (rows get a uid with them, so no trigger moves them): no tie between the copies.
  std::int64_t clock_ = 1'000'000;
  std::map<std::string, std::string> newest_;
  std::set<std::string> deleted_;
};

json rows_without_audit(sqlite3* db) {
  json dump = test::canonical_dump(db);
  dump["tables"].erase("audit_log");
  return dump["tables"];
}

TEST(SyncRandom, TwoCopiesConvergeWithoutLosingNewerEdits) {
  for (unsigned seed : {11u, 29u, 47u}) {
    Copy a, b;
    a.prefix = "S-1";
    b.prefix = "S-2";
    a.farm.exec("INSERT INTO zones (name, uid, mtime) VALUES ('Nord', 'zn', 1), ('Sud', 'zs', 1);"
                "INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) VALUES "
                "('S-0001', 'F', 'initial', '2024-01-01', 'o1', 1), ('S-0002', 'M', 'initial', '2024-01-01', 'o2', 1);");
    Exchange ex(seed);
    Exchange::send(a, b);  // b starts empty and adopts a's identity
    for (int round = 0; round < 6; ++round) {
      ex.edit(a, 12);
      ex.edit(b, 12);
      Exchange::send(a, b);
      Exchange::send(b, a);
    }
    ASSERT_FALSE(HasFailure()) << "seed " << seed;
    EXPECT_EQ(rows_without_audit(a.farm.db()), rows_without_audit(b.farm.db())) << "seed " << seed;
    EXPECT_GT(ex.newest().size(), 10u);
    EXPECT_GT(ex.deleted().size(), 3u);
    for (const auto& [uid, name] : ex.newest()) {
      auto row = test::query(a.farm.db(), "SELECT name FROM animals WHERE uid = '" + uid + "'");
      if (ex.deleted().contains(uid)) {
        EXPECT_TRUE(row.empty()) << uid;
      } else {
        ASSERT_EQ(row.size(), 1u) << "seed " << seed << " lost " << uid;
        EXPECT_EQ(row[0]["name"], name) << "seed " << seed;
      }
    }
    EXPECT_EQ(test::count(a.farm.db(), "SELECT COUNT(*) FROM sync_lock"), 0);
    EXPECT_EQ(test::count(b.farm.db(), "SELECT COUNT(*) FROM sync_lock"), 0);
  }
}

}  // namespace
}  // namespace harvel
