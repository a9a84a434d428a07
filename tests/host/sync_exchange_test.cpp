// Two copies of one farm exchanging files through the command table: once they
// have met, an exchange with no edit on either side reports nothing, whichever
// copy's uids sort first, and takes no backup, by file or through the site.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/command_table.h"
#include "sync/gzip.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

using nlohmann::json;

// Imports `from`'s file into `to` and gives [added, updated, deleted, renamed].
json send(test::FarmFolder& from, test::FarmFolder& to) {
  Reply bytes = handle_request(test::raw_request("sync_export_bytes", ""), *from.state);
  EXPECT_EQ(bytes.kind, Reply::Kind::bytes) << bytes.body;
  Reply r = handle_request(test::raw_request("sync_import_bytes", bytes.body), *to.state);
  EXPECT_EQ(r.kind, Reply::Kind::json) << r.body;
  EXPECT_EQ(test::check_farm(to.db()), "ok");
  if (r.kind != Reply::Kind::json) return nullptr;
  json s = json::parse(r.body);
  return json::array({s["added"], s["updated"], s["deleted"], s["renamed"]});
}

// A zone Est and a feed type Orge made on this copy alone, with an animal placed
// in the one and a stock move of the other; `tag` keeps the copies' uids apart.
void make_est_and_orge(test::FarmFolder& copy, const std::string& tag, const std::string& code) {
  copy.exec("INSERT INTO zones (name, uid) VALUES ('Est', 'zone-" + tag + "');"
            "INSERT INTO feed_types (name, unit, uid) VALUES ('Orge', 'kg', 'feed-" + tag + "');"
            "INSERT INTO animals (code, sex, origin, entry_date, zone_id, uid) VALUES ('" + code +
            "', 'F', 'initial', '2024-01-01', (SELECT id FROM zones WHERE name = 'Est'), 'animal-" + tag + "');"
            "INSERT INTO feed_moves (type_id, date, kind, qty, uid) VALUES "
            "((SELECT id FROM feed_types WHERE name = 'Orge'), '2024-03-01', 'in', 100, 'move-" + tag + "');");
}

TEST(SyncExchange, CopiesThatHaveMetReportNothingOnAnIdleExchange) {
  const json nothing = json::parse("[0, 0, 0, []]");
  struct Case {
    const char* a_tag;
    const char* b_tag;
  };
  // Either copy's uids first: the tie between equal versions must not depend on it.
  for (const Case& c : {Case{"a", "b"}, Case{"b", "a"}}) {
    SCOPED_TRACE(std::string("A's uids end in ") + c.a_tag);
    test::FarmFolder a, b;
    send(a, b);  // b starts empty and takes a's identity
    make_est_and_orge(a, c.a_tag, "S-0001");
    make_est_and_orge(b, c.b_tag, "S-0002");
    send(a, b);
    send(b, a);
    ASSERT_EQ(test::count(a.db(), "SELECT COUNT(*) FROM zones"), 1);
    ASSERT_EQ(test::count(b.db(), "SELECT COUNT(*) FROM feed_types"), 1);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(send(a, b), nothing) << "round " << round << ", A to B";
      EXPECT_EQ(send(b, a), nothing) << "round " << round << ", B to A";
    }
  }
}

// The backups folder of a copy: each file's name, size and last write.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> backups_of(test::FarmFolder& copy) {
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> out;
  for (const auto& e : std::filesystem::directory_iterator(copy.state->backup_dir))
    out[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
  return out;
}

// A site sync of `copy` as the page runs it: the host merges the copy into the
// site's file (none: a new site farm), then the copy's sync file back into the
// farm, forced. Gives the site's new file, gzipped as the site keeps it.
std::string site_sync(test::FarmFolder& copy, const std::optional<std::string>& site) {
  Request merge = test::raw_request("sync_merge_site_copy", site.value_or(""));
  if (!site) merge.headers["x-site-none"] = "1";
  Reply merged = handle_request(merge, *copy.state);
  EXPECT_EQ(merged.kind, Reply::Kind::bytes) << merged.body;
  const auto line = merged.body.find('\n');
  if (merged.kind != Reply::Kind::bytes || line == std::string::npos) return "";
  const auto gzipped = json::parse(merged.body.substr(0, line))["imageGzip"].get<std::size_t>();
  Request back = test::raw_request("sync_import_bytes", merged.body.substr(line + 1 + gzipped));
  back.headers["x-force"] = "1";
  Reply imported = handle_request(back, *copy.state);
  EXPECT_EQ(imported.kind, Reply::Kind::json) << imported.body;
  return merged.body.substr(line + 1, gzipped);
}

// Copies that have met exchange audit rows on every sync (each import writes
// its own): those are no change of the farm, so an idle exchange takes no
// before-sync backup and retention prunes none of the good ones.
TEST(SyncExchange, IdleExchangesLeaveTheBackupsFolderAsItWas) {
  test::FarmFolder a, b;
  send(a, b);
  make_est_and_orge(a, "a", "S-0001");
  make_est_and_orge(b, "b", "S-0002");
  send(a, b);
  send(b, a);
  for (auto* copy : {&a, &b}) ASSERT_EQ(copy->call("backup_now").kind, Reply::Kind::json);
  const auto a_before = backups_of(a), b_before = backups_of(b);
  ASSERT_FALSE(a_before.empty());
  for (int round = 0; round < 2; ++round) {
    send(a, b);
    send(b, a);
  }
  EXPECT_EQ(backups_of(a), a_before);
  EXPECT_EQ(backups_of(b), b_before);

  // Through the site: A puts its farm there, B (empty) links to it, then each syncs with no edit.
  test::FarmFolder c, d;
  make_est_and_orge(c, "c", "S-0001");
  std::string site = site_sync(c, std::nullopt);
  site = site_sync(d, site);
  ASSERT_EQ(test::count(d.db(), "SELECT COUNT(*) FROM animals"), 1);
  for (auto* copy : {&c, &d}) ASSERT_EQ(copy->call("backup_now").kind, Reply::Kind::json);
  const auto c_before = backups_of(c), d_before = backups_of(d);
  for (int round = 0; round < 3; ++round) {
    site = site_sync(c, site);
    site = site_sync(d, site);
  }
  EXPECT_EQ(backups_of(c), c_before);
  EXPECT_EQ(backups_of(d), d_before);
}

// Two copies that met, each with both animals, Est and Orge.
void meet(test::FarmFolder& a, test::FarmFolder& b) {
  send(a, b);
  make_est_and_orge(a, "a", "S-0001");
  make_est_and_orge(b, "b", "S-0002");
  send(a, b);
  send(b, a);
}

// Two copies that each ticked the same ewe in the same treatment hold one row
// for the pair each, under uids of their own: once they have met, through an
// alias as for a zone both made, an idle exchange reports nothing and leaves
// the backups folders as they were, whichever uid sorts first or tick is newer.
TEST(SyncExchange, ASameTickOnBothCopiesSettlesAndLaterExchangesAreIdle) {
  const json nothing = json::parse("[0, 0, 0, []]");
  struct Case {
    const char* a_uid;
    int a_time;
    const char* b_uid;
    int b_time;
  };
  for (const Case& c : {Case{"tick-a", 5000, "tick-b", 6000}, Case{"tick-b", 5000, "tick-a", 6000},
                        Case{"tick-a", 6000, "tick-b", 5000}, Case{"tick-a", 5000, "tick-b", 5000}}) {
    SCOPED_TRACE(std::string("A ticks ") + c.a_uid + " at " + std::to_string(c.a_time) + ", B " + c.b_uid + " at " +
                 std::to_string(c.b_time));
    test::FarmFolder a, b;
    meet(a, b);
    a.exec("INSERT INTO treatment_types (name, uid) VALUES ('Vaccin', 'tt');"
           "INSERT INTO treatments (date, type_id, uid) VALUES ('2024-01-10', (SELECT id FROM treatment_types), 'tr');");
    send(a, b);
    auto tick = [](test::FarmFolder& copy, const char* uid, int time) {
      copy.exec(std::string("INSERT INTO treatment_animals (treatment_id, animal_id, uid, mtime) VALUES ("
                            "(SELECT id FROM treatments WHERE uid = 'tr'), (SELECT id FROM animals WHERE uid = 'animal-a'), '") +
                uid + "', " + std::to_string(time) + ")");
    };
    tick(a, c.a_uid, c.a_time);
    tick(b, c.b_uid, c.b_time);
    send(a, b);
    send(b, a);
    for (auto* copy : {&a, &b}) {
      EXPECT_EQ(test::count(copy->db(), "SELECT COUNT(*) FROM treatment_animals"), 1);
      EXPECT_EQ(test::count(copy->db(), "SELECT MAX(mtime) FROM treatment_animals"), std::max(c.a_time, c.b_time));
      ASSERT_EQ(copy->call("backup_now").kind, Reply::Kind::json);
    }
    const auto a_before = backups_of(a), b_before = backups_of(b);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(send(a, b), nothing) << "round " << round << ", A to B";
      EXPECT_EQ(send(b, a), nothing) << "round " << round << ", B to A";
    }
    EXPECT_EQ(backups_of(a), a_before);
    EXPECT_EQ(backups_of(b), b_before);

    // An untick on either copy reaches the other through the alias.
    a.exec("DELETE FROM treatment_animals");
    EXPECT_EQ(send(a, b), json::parse("[0, 0, 1, []]"));
    EXPECT_EQ(test::count(b.db(), "SELECT COUNT(*) FROM treatment_animals"), 0);
    EXPECT_EQ(send(b, a), nothing);
    EXPECT_EQ(test::count(a.db(), "SELECT COUNT(*) FROM treatment_animals"), 0);
  }
}

// B renames a ewe; A, a little later, saves her form untouched: the rename is
// the only change, so it wins on both copies, by file and through the site.
TEST(SyncExchange, ARenameSurvivesTheOtherCopysUntouchedSave) {
  // Both copies' rows at one earlier time, the rename at a later one, whatever the clock.
  auto settle = [](test::FarmFolder& copy) {
    copy.exec("INSERT INTO sync_lock (k) VALUES (1); UPDATE animals SET mtime = 1000; DELETE FROM sync_lock;");
  };
  auto rename = [](test::FarmFolder& copy) {
    copy.exec("UPDATE animals SET name = 'Saadia', mtime = 2000 WHERE code = 'S-0001'");
  };
  // What the animal form sends back: every value as stored.
  auto untouched_save = [](test::FarmFolder& copy) {
    copy.exec("UPDATE animals SET ear_tag = ear_tag, name = name, sex = sex, breed = breed, birth_date = birth_date, "
              "birth_date_estimated = birth_date_estimated, dam_id = dam_id, sire_id = sire_id, "
              "purchase_price = purchase_price, birth_weight = birth_weight, photo = photo, notes = notes, "
              "is_breeder = is_breeder WHERE code = 'S-0001'");
  };
  auto name_of = [](test::FarmFolder& copy) { return test::query_open(*copy.state, "SELECT name FROM animals WHERE code = 'S-0001'"); };

  test::FarmFolder a, b;
  meet(a, b);
  settle(a);
  settle(b);
  rename(b);
  untouched_save(a);
  EXPECT_EQ(test::count(a.db(), "SELECT mtime FROM animals WHERE code = 'S-0001'"), 1000);
  send(b, a);
  send(a, b);
  EXPECT_EQ(name_of(a), "Saadia");
  EXPECT_EQ(name_of(b), "Saadia");

  // Through the site: C puts its farm there, D (empty) links to it.
  test::FarmFolder c, d;
  make_est_and_orge(c, "c", "S-0001");
  settle(c);
  std::string site = site_sync(c, std::nullopt);
  site = site_sync(d, site);
  rename(d);
  untouched_save(c);
  site = site_sync(d, site);
  site = site_sync(c, site);
  site = site_sync(d, site);
  EXPECT_EQ(name_of(c), "Saadia");
  EXPECT_EQ(name_of(d), "Saadia");
}

// A trigger of the farm's on the rows an import writes for itself (its lock,
// its audit row) may change records: the import then takes its before-sync
// backup of the farm as it was, counts the change, and leaves every other
// backup as it was.
TEST(SyncExchange, ATriggerOnTheImportsOwnRowsChangesNothingUnsaved) {
  struct Case {
    const char* name;
    const char* trigger;
  };
  const Case cases[] = {
      {"audit row", "CREATE TRIGGER t AFTER INSERT ON audit_log BEGIN UPDATE animals SET notes = 'trigger'; END"},
      {"lock row", "CREATE TRIGGER t AFTER INSERT ON sync_lock BEGIN UPDATE animals SET notes = 'trigger'; END"},
      {"lock row let go", "CREATE TRIGGER t AFTER DELETE ON sync_lock BEGIN UPDATE animals SET notes = 'trigger'; END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FarmFolder a, b;
    meet(a, b);
    ASSERT_EQ(send(a, b), json::parse("[0, 0, 0, []]"));
    Reply made = b.call("db_execute", json{{"sql", c.trigger}, {"params", json::array()}});
    ASSERT_EQ(made.kind, Reply::Kind::json) << made.body;
    // The meeting's own before-sync backups go: retention may prune them, and one of this second would share a name.
    std::filesystem::remove_all(b.state->backup_dir);
    std::filesystem::create_directory(b.state->backup_dir);
    ASSERT_EQ(b.call("backup_now").kind, Reply::Kind::json);
    const auto before = backups_of(b);
    const json farm_before = test::canonical_dump(b.db());

    EXPECT_EQ(send(a, b), json::parse("[0, 2, 0, []]"));
    EXPECT_EQ(test::count(b.db(), "SELECT COUNT(*) FROM animals WHERE notes = 'trigger'"), 2);
    auto after = backups_of(b);
    std::vector<std::string> added;
    for (const auto& [name, file] : after) {
      if (auto was = before.find(name); was != before.end()) EXPECT_EQ(file, was->second) << name;
      else added.push_back(name);
    }
    EXPECT_EQ(after.size(), before.size() + 1);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0].ends_with("-before-sync.db")) << added[0];
    auto held = open_db((b.state->backup_dir / added[0]).string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(test::canonical_dump(held->get()), farm_before);
  }
}

// An import whose file changes a record after rows that are not records (an
// alias of a zone matched by name, then a newer animal) still takes its backup
// before any write: the backup holds neither.
TEST(SyncExchange, AChangeAfterQuietRowsIsBackedUpFromBeforeThem) {
  test::FarmFolder a, b;
  send(a, b);
  make_est_and_orge(a, "a", "S-0001");
  b.exec("INSERT INTO zones (name, uid, mtime) VALUES ('Est', 'zone-b', 1);");
  // The first exchange's backups go, so the one left is the second's (within one second it takes the same name).
  for (const auto& [name, file] : backups_of(b)) std::filesystem::remove(b.state->backup_dir / name);
  send(a, b);  // b matches a's Est by name (an alias), then adds a's animal
  const auto backups = backups_of(b);
  ASSERT_EQ(backups.size(), 1u);
  const std::string& name = backups.begin()->first;
  ASSERT_TRUE(name.ends_with("-before-sync.db")) << name;
  const std::string backup = (b.state->backup_dir / name).string();
  EXPECT_EQ(test::query_text(backup, "SELECT COUNT(*) FROM sync_alias"), "0");
  EXPECT_EQ(test::query_text(backup, "SELECT COUNT(*) FROM animals"), "0");
  EXPECT_EQ(test::count(b.db(), "SELECT COUNT(*) FROM sync_alias"), 1);
  EXPECT_EQ(test::count(b.db(), "SELECT COUNT(*) FROM animals"), 1);
}

}  // namespace
}  // namespace harvel
