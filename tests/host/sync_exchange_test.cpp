// Two copies of one farm exchanging files through the command table: once they
// have met, an exchange with no edit on either side reports nothing, whichever
// copy's uids sort first, and takes no backup, by file or through the site.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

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
