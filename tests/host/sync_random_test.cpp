// Two copies of one farm take random edits and deletes and exchange sync
// files both ways; they must end with the same rows and no newer edit lost,
// also when their codes, ear tags and zone names clash and their clocks differ.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include <sqlite3.h>

#include "app/command_table.h"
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

// Each animal keeps the name of its newest edit unless it was deleted; no lock is left behind.
void expect_newest_kept(sqlite3* a, sqlite3* b, const std::map<std::string, std::string>& newest,
                        const std::set<std::string>& deleted, unsigned seed) {
  for (const auto& [uid, name] : newest) {
    auto row = test::query(a, "SELECT name FROM animals WHERE uid = '" + uid + "'");
    if (deleted.contains(uid)) {
      EXPECT_TRUE(row.empty()) << uid;
    } else if (row.size() != 1u) {
      ADD_FAILURE() << "seed " << seed << " lost " << uid;
    } else {
      EXPECT_EQ(row[0]["name"], name) << "seed " << seed;
    }
  }
  EXPECT_EQ(test::count(a, "SELECT COUNT(*) FROM sync_lock"), 0);
  EXPECT_EQ(test::count(b, "SELECT COUNT(*) FROM sync_lock"), 0);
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
    expect_newest_kept(a.farm.db(), b.farm.db(), ex.newest(), ex.deleted(), seed);
  }
}

// Every connection opened while it lives reads SQLite's 'now' `skew_ms` off:
// the default VFS is wrapped, its clock moved and everything else left as is.
class SkewedClock {
 public:
  SkewedClock() : vfs_(*sqlite3_vfs_find(nullptr)) {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_.zName = "harvel-skewed-clock";
    vfs_.xCurrentTimeInt64 = &now_int64;
    vfs_.xCurrentTime = &now_days;
    sqlite3_vfs_register(&vfs_, 1);
  }
  SkewedClock(const SkewedClock&) = delete;
  SkewedClock& operator=(const SkewedClock&) = delete;
  ~SkewedClock() {
    skew_ms = 0;
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  static inline std::int64_t skew_ms = 0;

 private:
  static int now_int64(sqlite3_vfs*, sqlite3_int64* t) {
    int rc = base_->xCurrentTimeInt64(base_, t);
    *t += skew_ms;
    return rc;
  }
  static int now_days(sqlite3_vfs* v, double* t) {
    sqlite3_int64 ms = 0;
    int rc = now_int64(v, &ms);
    *t = static_cast<double>(ms) / 86400000.0;
    return rc;
  }
  static inline sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_;
};

struct Side {
  test::FarmFolder farm;
  std::int64_t skew_ms = 0;  // this copy's clock
};

// Edits through the farm's own triggers (no explicit uid or mtime) under each
// copy's clock; codes come from one shared numbering, tags and zone names from
// small pools, so the copies clash. A row is changed by one copy per round, so
// that the user's order of its edits is the order each copy saw them in.
class ClashExchange {
 public:
  explicit ClashExchange(unsigned seed) : rng_(seed) {}

  void edit(Side& c, int side, int edits) {
    SkewedClock::skew_ms = c.skew_ms;
    for (int i = 0; i < edits; ++i) {
      std::string n = std::to_string(++serial_);
      switch (pick(7)) {
        case 0: {  // new animal with the next code, sometimes a taken-elsewhere tag and a mother
          std::string tag = "'T" + std::to_string(pick(8)) + "'";
          std::string dam = pick(2) ? "(SELECT id FROM animals WHERE sex = 'F'" + any() + "animals WHERE sex = 'F'))))" : "NULL";
          c.farm.exec("INSERT INTO animals (code, ear_tag, name, sex, origin, entry_date, dam_id, zone_id) SELECT "
                      "printf('S-%04d', COALESCE(MAX(CAST(SUBSTR(code, 3) AS INTEGER)), 0) + 1), "
                      "CASE WHEN EXISTS (SELECT 1 FROM animals WHERE ear_tag = " + tag + ") THEN NULL ELSE " + tag +
                      " END, 'n" + n + "', '" + (pick(2) ? "F" : "M") + "', 'born', '2024-01-01', " + dam +
                      ", (SELECT id FROM zones" + any() + "zones)))) FROM animals");
          break;
        }
        case 1:
        case 2: {  // rename an animal: the edit to keep if it is the newest
          auto uid = untouched(c, side, "animals");
          if (!uid) break;
          std::string name = "e" + n;
          c.farm.exec("UPDATE animals SET name = '" + name + "' WHERE uid = '" + *uid + "'");
          newest_[*uid] = name;
          break;
        }
        case 3: {  // retag an animal with a tag free here
          auto uid = untouched(c, side, "animals");
          if (!uid) break;
          std::string tag = "'T" + std::to_string(pick(8)) + "'";
          c.farm.exec("UPDATE animals SET ear_tag = " + tag + " WHERE uid = '" + *uid +
                      "' AND NOT EXISTS (SELECT 1 FROM animals WHERE ear_tag = " + tag + ")");
          break;
        }
        case 4: {  // rename a zone to a name free here
          auto uid = untouched(c, side, "zones");
          if (!uid) break;
          static const char* names[] = {"Nord", "Sud", "Est", "Ouest", "Centre"};
          std::string name = std::string("'") + names[pick(5)] + "'";
          c.farm.exec("UPDATE zones SET name = " + name + " WHERE uid = '" + *uid +
                      "' AND NOT EXISTS (SELECT 1 FROM zones WHERE name = " + name + ")");
          break;
        }
        case 5:  // weigh an animal
          c.farm.exec("INSERT INTO weights (animal_id, date, kg) SELECT id, '2024-05-01', " + std::to_string(pick(90) + 10) +
                      " FROM animals" + any() + "animals)))");
          break;
        case 6: {  // delete an animal that is nobody's mother
          auto uid = untouched(c, side, "animals a WHERE NOT EXISTS (SELECT 1 FROM animals c WHERE c.dam_id = a.id)");
          if (!uid) break;
          c.farm.exec("DELETE FROM animals WHERE uid = '" + *uid + "'");
          deleted_.insert(*uid);
          break;
        }
      }
    }
  }

  // Imports `from`'s file into `to`, then the same file again, which must change
  // nothing; gives the first import's renames.
  json send(Side& from, Side& to) {
    SkewedClock::skew_ms = from.skew_ms;
    Reply bytes = handle_request(test::raw_request("sync_export_bytes", ""), *from.farm.state);
    EXPECT_EQ(bytes.kind, Reply::Kind::bytes) << bytes.body;
    SkewedClock::skew_ms = to.skew_ms;
    Reply first = handle_request(test::raw_request("sync_import_bytes", bytes.body), *to.farm.state);
    EXPECT_EQ(first.kind, Reply::Kind::json) << first.body;
    EXPECT_EQ(test::check_farm(to.farm.db()), "ok");
    json before = state(to.farm.db());
    Reply again = handle_request(test::raw_request("sync_import_bytes", bytes.body), *to.farm.state);
    EXPECT_EQ(again.kind, Reply::Kind::json) << again.body;
    if (again.kind == Reply::Kind::json) {
      json s = json::parse(again.body);
      EXPECT_EQ(json::array({s["added"], s["updated"], s["deleted"], s["renamed"]}), json::parse("[0, 0, 0, []]"));
    }
    EXPECT_EQ(state(to.farm.db()), before) << "a second import of the same file changed the farm";
    json renamed = first.kind == Reply::Kind::json ? json::parse(first.body)["renamed"] : json::array();
    for (const auto& r : renamed) {
      std::string text = r.get<std::string>();
      (text.starts_with("S-") ? code_renames_ : other_renames_) += 1;
    }
    return renamed;
  }

  // The synced rows without the audit log, with their times unmasked.
  static json state(sqlite3* db) {
    json out = rows_without_audit(db);
    for (const char* t : {"animals", "weights", "zones"})
      out[std::string("mtimes_") + t] = test::query(db, std::string("SELECT uid, mtime FROM ") + t + " ORDER BY uid");
    return out;
  }

  void new_round() { touched_.clear(); }
  const std::map<std::string, std::string>& newest() const { return newest_; }
  const std::set<std::string>& deleted() const { return deleted_; }
  int code_renames() const { return code_renames_; }
  int other_renames() const { return other_renames_; }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string any() { return " ORDER BY id LIMIT 1 OFFSET (abs(" + std::to_string(rng_()) + ") % max(1, (SELECT COUNT(*) FROM "; }

  // The uid of a random row of `from` (a table, maybe with an alias and a WHERE)
  // that the other copy has not changed in this round; marks it as this side's.
  std::optional<std::string> untouched(Side& c, int side, const std::string& from) {
    auto row = test::query(c.farm.db(), "SELECT uid FROM " + from +
                                            " ORDER BY rowid LIMIT 1 OFFSET (abs(" + std::to_string(rng_()) +
                                            ") % max(1, (SELECT COUNT(*) FROM " + from + ")))");
    if (row.empty()) return std::nullopt;
    std::string uid = row[0]["uid"];
    auto [it, fresh] = touched_.emplace(uid, side);
    if (!fresh && it->second != side) return std::nullopt;
    return uid;
  }

  std::mt19937 rng_;
  int serial_ = 0;
  std::map<std::string, int> touched_;
  std::map<std::string, std::string> newest_;
  std::set<std::string> deleted_;
  int code_renames_ = 0, other_renames_ = 0;
};

TEST(SyncRandom, ClashingCopiesWithSkewedClocksConverge) {
  struct Clocks {
    std::int64_t a, b;
  };
  constexpr std::int64_t kDay = 86'400'000;
  const Clocks cases[] = {{kDay, -27 * 365 * kDay}, {-kDay, kDay / 24}, {0, kDay}};
  SkewedClock clock;
  for (unsigned seed : {5u, 23u, 61u}) {
    const Clocks& skew = cases[seed % 3];
    Side a, b;
    a.skew_ms = skew.a;
    b.skew_ms = skew.b;
    SkewedClock::skew_ms = a.skew_ms;
    a.farm.exec("INSERT INTO zones (name) VALUES ('Nord'), ('Sud');"
                "INSERT INTO animals (code, ear_tag, sex, origin, entry_date) VALUES "
                "('S-0001', 'T0', 'F', 'initial', '2024-01-01'), ('S-0002', NULL, 'F', 'initial', '2024-01-01');");
    ClashExchange ex(seed);
    ex.send(a, b);  // b starts empty and adopts a's identity
    for (int round = 0; round < 8; ++round) {
      ex.new_round();
      ex.edit(a, 0, 12);
      ex.edit(b, 1, 12);
      // A rename travels back at the next leg; after that a leg renames nothing.
      int legs = 0;
      bool settled = false;
      for (; legs < 4 && !settled; ++legs) {
        bool a_to_b = legs % 2 == 0;
        json renamed = ex.send(a_to_b ? a : b, a_to_b ? b : a);
        settled = legs > 0 && renamed.empty() && ClashExchange::state(a.farm.db()) == ClashExchange::state(b.farm.db());
      }
      ASSERT_TRUE(settled) << "seed " << seed << " round " << round << ": copies still differ after " << legs << " legs";
      ASSERT_FALSE(HasFailure()) << "seed " << seed << " round " << round;
    }
    EXPECT_GT(ex.code_renames(), 0) << "seed " << seed;
    EXPECT_GT(ex.other_renames(), 0) << "seed " << seed;
    EXPECT_GT(ex.newest().size(), 10u);
    expect_newest_kept(a.farm.db(), b.farm.db(), ex.newest(), ex.deleted(), seed);
  }
}

// Three copies whose clocks differ edit the same rows between exchanges. An edit
// stamps max(its clock, the row's time + 1), as the farm's triggers do, so two
// copies that both edit a row after taking a fast copy's version stamp it alike.
class ThreeCopies {
 public:
  static constexpr std::int64_t kDay = 86'400'000;
  explicit ThreeCopies(unsigned seed) : rng_(seed) {
    sides_[0].skew_ms = 0;
    sides_[1].skew_ms = kDay;
    sides_[2].skew_ms = -27 * 365 * kDay;
    sides_[0].farm.exec("INSERT INTO zones (name, uid, mtime) VALUES ('Nord', 'zn', 1000), ('Sud', 'zs', 1000);"
                        "INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) VALUES "
                        "('S-0001', 'F', 'initial', '2024-01-01', 'e1', 1000), ('S-0002', 'F', 'initial', '2024-01-01', 'e2', 1000), "
                        "('S-0003', 'M', 'initial', '2024-01-01', 'e3', 1000), ('S-0004', 'F', 'initial', '2024-01-01', 'e4', 1000);");
    send(0, 1);
    send(0, 2);
  }

  Side& side(int i) { return sides_[i]; }

  // Changes one animal on copy `i` at its own clock.
  void edit(int i, const std::string& uid, const std::string& change) {
    now_ += 1 + pick(40);
    const std::int64_t clock = kStart + now_ + sides_[i].skew_ms;
    sides_[i].farm.exec("UPDATE animals SET " + change + ", mtime = max(" + std::to_string(clock) +
                        ", mtime + 1) WHERE uid = '" + uid + "'");
  }

  void random_edit(int i) {
    static const char* uids[] = {"e1", "e2", "e3", "e4"};
    const std::string uid = uids[pick(4)];
    const std::string n = std::to_string(++serial_);
    switch (pick(4)) {
      case 0: edit(i, uid, "name = 'n" + n + "'"); break;
      case 1: edit(i, uid, "notes = 'note " + n + "'"); break;
      case 2: edit(i, uid, std::string("status = '") + (pick(2) ? "sold" : "active") + "'"); break;
      case 3: edit(i, uid, std::string("zone_id = (SELECT id FROM zones WHERE uid = '") + (pick(2) ? "zn" : "zs") + "')"); break;
    }
  }

  // Imports copy `from`'s file into copy `to`; a second import of it changes nothing.
  void send(int from, int to) {
    Reply bytes = handle_request(test::raw_request("sync_export_bytes", ""), *sides_[from].farm.state);
    ASSERT_EQ(bytes.kind, Reply::Kind::bytes) << bytes.body;
    Reply first = handle_request(test::raw_request("sync_import_bytes", bytes.body), *sides_[to].farm.state);
    ASSERT_EQ(first.kind, Reply::Kind::json) << first.body;
    json before = ClashExchange::state(sides_[to].farm.db());
    Reply again = handle_request(test::raw_request("sync_import_bytes", bytes.body), *sides_[to].farm.state);
    ASSERT_EQ(again.kind, Reply::Kind::json) << again.body;
    EXPECT_EQ(json::parse(again.body)["updated"], 0);
    EXPECT_EQ(ClashExchange::state(sides_[to].farm.db()), before);
  }

  bool agree() {
    json a = ClashExchange::state(sides_[0].farm.db());
    return a == ClashExchange::state(sides_[1].farm.db()) && a == ClashExchange::state(sides_[2].farm.db());
  }

  // Passes the files round the ring until the three copies agree; false when they never do.
  bool settle() {
    for (int leg = 0; leg < 12; ++leg) {
      if (leg >= 2 && agree()) return true;
      send(leg % 3, (leg + 1) % 3);
    }
    return agree();
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  static constexpr std::int64_t kStart = 1'700'000'000'000;
  std::mt19937 rng_;
  std::int64_t now_ = 0;
  int serial_ = 0;
  Side sides_[3];
};

TEST(SyncRandom, ThreeCopiesThatStampAlikeAgreeOnOneVersion) {
  ThreeCopies copies(1);
  // B, a day ahead, edits the ewe; A and C take it, then each changes her before they meet.
  copies.edit(1, "e1", "notes = 'weighed'");
  copies.send(1, 0);
  copies.send(1, 2);
  copies.edit(0, "e1", "notes = 'limps'");
  copies.edit(2, "e1", "status = 'sold'");
  auto stamp = [&](int i) { return test::count(copies.side(i).farm.db(), "SELECT mtime FROM animals WHERE uid = 'e1'"); };
  ASSERT_EQ(stamp(0), stamp(2));  // the tie the copies must break alike
  for (int leg = 0; leg < 18; ++leg) copies.send(leg % 3, (leg + 1) % 3);
  ASSERT_FALSE(testing::Test::HasFailure());
  EXPECT_TRUE(copies.agree());
  // The two versions first differ at `notes` (in column-name order), where C's, still
  // B's 'weighed', comes after A's 'limps': C's version wins on every copy.
  EXPECT_EQ(test::query(copies.side(0).farm.db(), "SELECT notes, status FROM animals WHERE uid = 'e1'"),
            json::parse(R"([{"notes":"weighed","status":"sold"}])"));
}

TEST(SyncRandom, ThreeCopiesWithSkewedClocksEndIdentical) {
  for (unsigned seed : {3u, 8u, 13u, 21u, 34u, 55u, 89u}) {
    ThreeCopies copies(seed);
    for (int round = 0; round < 10; ++round) {
      // One copy edits and hands its file to the two others, which then edit before they meet.
      const int lead = copies.pick(3);
      for (int k = 0; k < 2; ++k) copies.random_edit(lead);
      copies.send(lead, (lead + 1) % 3);
      copies.send(lead, (lead + 2) % 3);
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2 && i != lead; ++k) copies.random_edit(i);
      for (int k = 0; k < 3; ++k) {
        int from = copies.pick(3), to = (from + 1 + copies.pick(2)) % 3;
        copies.send(from, to);
      }
    }
    ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    EXPECT_TRUE(copies.settle()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace harvel
