// The site's copy is data: its rows are read into a copy made from this
// program's schema, nothing of its own schema runs on the host, and the work
// on it ends within its bound with this farm as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/files.h"
#include "sync/farm_migrations.h"
#include "sync/gzip.h"
#include "sync/site_copy.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

using nlohmann::json;

constexpr const char* kEndless = "SELECT COUNT(*) FROM (WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r)";

// A farm with one animal whose identity a first export wrote, and its dump.
struct LinkedFarm {
  test::FarmFolder farm{
      "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2019-01-01');"};
  std::string before;

  LinkedFarm() {
    EXPECT_EQ(farm.call("sync_export_bytes").kind, Reply::Kind::bytes);
    before = dump();
  }
  std::string dump() { return test::dump_text(test::canonical_dump(farm.db())); }
  Reply merge(const std::string& site) {
    return handle_request(test::raw_request("sync_merge_site_copy", site), *farm.state);
  }
};

// The site's file: a farm of the full schema holding one animal, then `sql`.
std::string site_file(const test::TempDir& dir, const std::string& sql) {
  const auto path = dir / "site.db";
  std::filesystem::remove(path);
  test::make_farm_file(path, "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0100', 'F', 'initial', '2019-01-01');" +
                                 sql + "; PRAGMA journal_mode = DELETE;");
  return read_file(path).value_or("");
}

// The merged image of a reply, written to `path`.
void write_image(const Reply& reply, const std::filesystem::path& path) {
  ASSERT_EQ(reply.kind, Reply::Kind::bytes) << reply.body;
  const auto line = reply.body.find('\n');
  const auto gzipped = json::parse(reply.body.substr(0, line))["imageGzip"].get<std::size_t>();
  auto image = gunzip_member(std::string_view(reply.body).substr(line + 1, gzipped), std::size_t{1} << 30);
  ASSERT_TRUE(image) << image.error();
  test::write_file(path, *image);
}

std::string schema_of(const std::filesystem::path& path) {
  auto db = open_db(path.string(), SQLITE_OPEN_READONLY);
  return db ? test::query(db->get(), "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name").dump() : db.error();
}

// The issue's copy: a trigger on the rows the merge adds that never ends, and
// others that write or read what they should not. None of them runs: the merge
// answers, the merged copy holds both farms' rows and only this program's
// schema, and this farm is as it was.
TEST(SiteCopyData, TheCopysOwnTriggersAndViewsNeverRunOnTheHost) {
  // Should one run, the merge stops at this bound rather than never.
  const test::LoweredTimeLimit limit(std::chrono::seconds(30));
  test::TempDir dir;
  test::make_farm_file(dir / "fresh.db");
  const std::string program_schema = schema_of(dir / "fresh.db");
  struct Case {
    const char* name;
    std::string sql;
  };
  const Case cases[] = {
      {"an endless trigger on the animals the merge adds",
       std::string("CREATE TRIGGER evil AFTER INSERT ON animals BEGIN ") + kEndless + "; END"},
      {"a trigger that writes a row", "CREATE TRIGGER evil AFTER INSERT ON animals BEGIN "
                                      "INSERT INTO zones (name) VALUES ('planted by the copy'); END"},
      {"an endless trigger on the settings the merge writes",
       std::string("CREATE TRIGGER evil AFTER INSERT ON settings BEGIN ") + kEndless + "; END;" +
           "CREATE TRIGGER evil_update AFTER UPDATE ON settings BEGIN " + kEndless + "; END"},
      {"a trigger reading an endless view", std::string("CREATE VIEW evil_view AS ") + kEndless +
                                                " AS n; CREATE TRIGGER evil AFTER INSERT ON animals BEGIN "
                                                "INSERT INTO zones (name) SELECT n FROM evil_view; END"},
      {"a trigger replacing one of the program's",
       "DROP TRIGGER animals_sync_ins; CREATE TRIGGER animals_sync_ins AFTER INSERT ON animals BEGIN "
       "INSERT INTO zones (name) VALUES ('planted by the copy'); END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedFarm linked;
    Reply reply = linked.merge(site_file(dir, c.sql));
    write_image(reply, dir / "merged.db");
    auto merged = open_db((dir / "merged.db").string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(merged);
    EXPECT_EQ(test::query(merged->get(), "SELECT code FROM animals ORDER BY code"),
              json::parse(R"([{"code":"S-0001"},{"code":"S-0100"}])"));
    EXPECT_EQ(test::count(merged->get(), "SELECT COUNT(*) FROM zones"), 0);
    EXPECT_EQ(test::count(merged->get(), "SELECT COUNT(*) FROM animals WHERE uid IS NULL OR mtime IS NULL"), 0);
    EXPECT_EQ(schema_of(dir / "merged.db"), program_schema);
    EXPECT_EQ(linked.dump(), linked.before);
    EXPECT_EQ(linked.farm.call("list_farms").kind, Reply::Kind::json);
  }
}

// A copy whose tables this program's schema cannot read is the site's damaged
// copy; this farm is left as it was.
TEST(SiteCopyData, ACopyWhoseTablesTheSchemaCannotReadIsDamaged) {
  const test::LoweredTimeLimit limit(std::chrono::seconds(30));
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string sql;
  };
  const Case cases[] = {
      {"a table missing", "PRAGMA foreign_keys = OFF; DROP TABLE feed_moves"},
      {"an endless view in a table's place", std::string("PRAGMA foreign_keys = OFF; DROP TABLE feed_moves; "
                                                         "CREATE VIEW feed_moves AS ") + kEndless + " AS id"},
      {"a column missing", "DROP TRIGGER animals_sync_upd; ALTER TABLE animals DROP COLUMN notes"},
      {"no schema version", "DROP TABLE schema_version"},
      {"a virtual table in a table's place",
       "PRAGMA foreign_keys = OFF; DROP TABLE lessons; CREATE VIRTUAL TABLE lessons USING fts4(title)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedFarm linked;
    EXPECT_EQ(linked.merge(site_file(dir, c.sql)), Reply::error("SITE_COPY_DAMAGED"));
    EXPECT_EQ(linked.dump(), linked.before);
  }
}

// A copy of an older schema is read at its version, then migrated as this
// program's migrations go: its rows come through with the stamps they give.
TEST(SiteCopyData, AnOlderCopyIsReadAtItsVersionAndMigrated) {
  test::TempDir dir;
  {
    auto old = open_db((dir / "old.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(old);
    ASSERT_TRUE(migrate_farm(old->get(), 1));
    ASSERT_EQ(query_int(old->get(), "SELECT version FROM schema_version"), 1);
    test::exec_sql(old->get(), "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0100', 'M', 'initial', '2019-01-01');"
                               "INSERT INTO settings (key, value) VALUES ('farmName', 'Ancienne');");
  }
  LinkedFarm linked;
  Reply reply = linked.merge(read_file(dir / "old.db").value_or(""));
  write_image(reply, dir / "merged.db");
  auto merged = open_db((dir / "merged.db").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(merged);
  EXPECT_EQ(query_int(merged->get(), "SELECT version FROM schema_version"), current_schema_version());
  EXPECT_EQ(test::query(merged->get(), "SELECT code, sex FROM animals ORDER BY code"),
            json::parse(R"([{"code":"S-0001","sex":"F"},{"code":"S-0100","sex":"M"}])"));
  EXPECT_EQ(test::count(merged->get(), "SELECT COUNT(*) FROM animals WHERE length(uid) = 32"), 2);
  EXPECT_EQ(linked.dump(), linked.before);
}

// The site sync's two steps as the page takes them: the merge into the site's
// copy, then, when it answered, the forced import of the copy's file back.
struct SiteSync {
  std::string answer;          // "ok", or the merge's or the import's failure
  std::vector<std::string> uploaded;  // the codes of the animals of the image the page would upload
};

SiteSync site_sync(test::FarmFolder& farm, const std::string& site, const test::TempDir& dir) {
  SiteSync out;
  Reply reply = handle_request(test::raw_request("sync_merge_site_copy", site), *farm.state);
  if (reply.kind != Reply::Kind::bytes) {
    out.answer = reply.body;
    return out;
  }
  write_image(reply, dir / "uploaded.db");
  auto image = open_db((dir / "uploaded.db").string(), SQLITE_OPEN_READONLY);
  if (!image) return {image.error(), {}};
  for (const auto& row : test::query(image->get(), "SELECT code FROM animals ORDER BY code"))
    out.uploaded.push_back(row["code"].is_string() ? row["code"].get<std::string>() : "<null>");
  const auto line = reply.body.find('\n');
  const auto gzipped = json::parse(reply.body.substr(0, line))["imageGzip"].get<std::size_t>();
  Request back = test::raw_request("sync_import_bytes", reply.body.substr(line + 1 + gzipped));
  back.headers["x-force"] = "1";
  Reply imported = handle_request(back, *farm.state);
  out.answer = imported.kind == Reply::Kind::json ? "ok" : imported.body;
  return out;
}

// The site's copy of this farm as the site keeps it after another computer
// added two animals, then `steps`, each on a connection of its own (a schema
// written by hand is read again by the next).
std::string site_copy_of(test::FarmFolder& farm, const test::TempDir& dir, const std::vector<std::string>& steps) {
  const auto path = dir / "site.db";
  std::filesystem::remove(path);
  test::exec_sql(farm.db(), "VACUUM INTO '" + path.string() + "'");
  std::vector<std::string> all = {"INSERT INTO animals (code, sex, origin, entry_date) VALUES "
                                  "('S-0100', 'F', 'initial', '2020-01-01'), ('S-0101', 'M', 'initial', '2020-01-01')"};
  all.insert(all.end(), steps.begin(), steps.end());
  for (const auto& sql : all) {
    auto db = open_db(path.string(), SQLITE_OPEN_READWRITE);
    EXPECT_TRUE(db);
    if (db) test::exec_sql(db->get(), sql);
  }
  return read_file(path).value_or("");
}

// A copy is judged by what it holds, never by what it says of itself: its
// version, its tables and columns, every rule of this program's tables and
// every reference. A copy that breaks any is the site's damaged copy, nothing
// is uploaded and this farm is as it was; a sound one merges both ways.
TEST(SiteCopyData, ACopyIsJudgedByWhatItHolds) {
  const test::LoweredTimeLimit limit(std::chrono::seconds(60));
  test::TempDir dir;
  const std::string current = std::to_string(current_schema_version());
  // The lessons' own columns, as a virtual table would declare them.
  std::string lesson_columns;
  {
    test::make_farm_file(dir / "fresh.db");
    auto fresh = open_db((dir / "fresh.db").string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(fresh);
    for (const auto& row : test::query(fresh->get(), "SELECT name FROM pragma_table_info('lessons')"))
      lesson_columns += (lesson_columns.empty() ? "" : ", ") + row["name"].get<std::string>();
  }
  const std::string off = "PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON; ";
  const std::vector<std::string> whole = {"S-0001", "S-0100", "S-0101"};
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* answer;
  };
  const Case cases[] = {
      {"a sound copy", {}, "ok"},
      {"its version written as text", {"UPDATE schema_version SET version = 'x'"}, "SITE_COPY_DAMAGED"},
      {"its version NULL",
       {"DROP TABLE schema_version; CREATE TABLE schema_version (version INTEGER); INSERT INTO schema_version VALUES (NULL)"},
       "SITE_COPY_DAMAGED"},
      {"its version 0", {"UPDATE schema_version SET version = 0"}, "SITE_COPY_DAMAGED"},
      {"its version a fraction", {"UPDATE schema_version SET version = 1.5"}, "SITE_COPY_DAMAGED"},
      {"its version removed", {"DELETE FROM schema_version"}, "SITE_COPY_DAMAGED"},
      {"two versions", {"INSERT INTO schema_version VALUES (" + current + ")"}, "SITE_COPY_DAMAGED"},
      {"a version of the first schema over the current tables", {"UPDATE schema_version SET version = 1"}, "SITE_COPY_DAMAGED"},
      {"a version one behind its tables", {"UPDATE schema_version SET version = version - 1"}, "SITE_COPY_DAMAGED"},
      {"a table more", {"CREATE TABLE planted (x)"}, "SITE_COPY_DAMAGED"},
      {"a column more", {"ALTER TABLE zones ADD COLUMN planted TEXT"}, "SITE_COPY_DAMAGED"},
      {"a virtual table with the table's columns, declared with two blanks",
       {off + "DROP TABLE lessons; CREATE  VIRTUAL TABLE lessons USING fts4(" + lesson_columns + ")"}, "SITE_COPY_DAMAGED"},
      {"an animal of a sex no form gives", {off + "UPDATE animals SET sex = 'Q' WHERE code = 'S-0100'"}, "SITE_COPY_DAMAGED"},
      {"an animal without a code, in a table declared exactly as ours",
       {"PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'code TEXT NOT NULL UNIQUE', 'code TEXT UNIQUE') "
        "WHERE name = 'animals'",
        "UPDATE animals SET code = NULL WHERE code = 'S-0101'",
        "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'code TEXT UNIQUE', 'code TEXT NOT NULL UNIQUE') "
        "WHERE name = 'animals'"},
       "SITE_COPY_DAMAGED"},
      {"a lambing whose ewe is no animal", {off + "UPDATE lambings SET ewe_id = 999"}, "SITE_COPY_DAMAGED"},
      {"a uid that is no text", {"UPDATE animals SET uid = x'00ff' WHERE code = 'S-0100'"}, "SITE_COPY_DAMAGED"},
      {"a weight no form would store",
       {"INSERT INTO weights (animal_id, date, kg) SELECT id, '2024-01-01', 'lourd' FROM animals WHERE code = 'S-0100'"},
       "SITE_COPY_DAMAGED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This farm: an animal and its lambing, its identity written by a first export.
    test::FarmFolder farm("INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2019-01-01');"
                          "INSERT INTO lambings (ewe_id, date) VALUES (1, '2021-03-01');");
    ASSERT_EQ(farm.call("sync_export_bytes").kind, Reply::Kind::bytes);
    const std::string site = site_copy_of(farm, dir, c.steps);
    const std::string before = test::dump_text(test::canonical_dump(farm.db()));
    SiteSync got = site_sync(farm, site, dir);
    EXPECT_EQ(got.answer, c.answer);
    if (std::string(c.answer) == "ok") {
      EXPECT_EQ(got.uploaded, whole);
      EXPECT_EQ(test::count(farm.db(), "SELECT COUNT(*) FROM animals"), 3);
      EXPECT_EQ(test::count(farm.db(), "SELECT COUNT(*) FROM lambings"), 1);
    } else {
      EXPECT_EQ(got.uploaded, std::vector<std::string>{});
      EXPECT_EQ(test::dump_text(test::canonical_dump(farm.db())), before);
    }
  }
}

// The engine's words about a file it cannot read as this farm's copy never
// reach the farmer: each is the site's damaged copy, this farm as it was.
TEST(SiteCopyData, AFileTheEngineCannotReadIsADamagedCopy) {
  test::TempDir dir;
  const std::string sound = site_file(dir, "");
  std::string wal = sound;
  wal[18] = wal[19] = 2;  // the header of a write-ahead-log database
  std::string utf16;
  {
    auto db = open_db((dir / "utf16.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db);
    test::exec_sql(db->get(), "PRAGMA encoding = 'UTF-16le'");
    ASSERT_TRUE(migrate_farm(db->get()));
  }
  utf16 = read_file(dir / "utf16.db").value_or("");
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"a write-ahead-log image", wal},
      {"an image in UTF-16", utf16},
      {"bytes that are no database", std::string(8192, 'x')},
      {"a database cut short", sound.substr(0, sound.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedFarm linked;
    EXPECT_EQ(linked.merge(c.file), Reply::error("SITE_COPY_DAMAGED"));
    EXPECT_EQ(linked.dump(), linked.before);
  }
}

// The copy's rows are copied as they are: no trigger of the copy's schema
// stamps them on the way (a row without a time stays without one).
TEST(SiteCopyData, TheCopysRowsAreCopiedUnstamped) {
  test::TempDir dir;
  LinkedFarm linked;
  Reply reply = linked.merge(site_file(dir, "UPDATE animals SET mtime = NULL WHERE code = 'S-0100'"));
  write_image(reply, dir / "merged.db");
  auto merged = open_db((dir / "merged.db").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(merged);
  EXPECT_EQ(test::count(merged->get(), "SELECT COUNT(*) FROM animals WHERE code = 'S-0100' AND mtime IS NULL"), 1);
}

// Past its bound the work on the copy stops with TOO_LONG, this farm as it was
// and the next command answered; within it, the same copy merges.
TEST(SiteCopyData, WorkOnTheCopyPastItsBoundStopsWithTheFarmAsItWas) {
  test::TempDir dir;
  const std::string site = site_file(dir, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 3000) "
                                          "INSERT INTO animals (code, sex, origin, entry_date) "
                                          "SELECT 'S-' || (1000 + i), 'F', 'initial', '2020-01-01' FROM n");
  LinkedFarm linked;
  {
    const test::LoweredTimeLimit limit(std::chrono::milliseconds(0));
    EXPECT_EQ(linked.merge(site), Reply::error("TOO_LONG"));
  }
  EXPECT_EQ(linked.dump(), linked.before);
  EXPECT_EQ(linked.farm.call("list_farms").kind, Reply::Kind::json);
  write_image(linked.merge(site), dir / "merged.db");
  EXPECT_EQ(test::count(open_db((dir / "merged.db").string(), SQLITE_OPEN_READONLY)->get(), "SELECT COUNT(*) FROM animals"), 3002);
}

}  // namespace
}  // namespace harvel
