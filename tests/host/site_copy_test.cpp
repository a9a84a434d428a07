// The site copy's reply: the image gzipped as the site keeps it, and a sync
// file back that leaves out the rows this farm already holds as they are,
// yet merges into this farm exactly as the copy's whole document does.
#include <gtest/gtest.h>

#include <string>

#include "lib/files.h"
#include "sync/compact_document.h"
#include "sync/gzip.h"
#include "sync/site_copy.h"
#include "sync/sync_document.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"
#include "sync/sync_values.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

using nlohmann::json;

TEST(SiteCopy, WithoutRowsHeldDropsOnlyRowsHeldAlikeUnderTheSameColumns) {
  // Row texts holding what a scanner may trip on: brackets, quotes and backslashes in strings.
  const std::string own =
      R"({"animals":2,"device":"linux","settings":[["farmName","a],[\"b",1]],"tables":{)"
      R"("animals":{"cols":["uid","notes"],"rows":[["u1","x],[\"y"],["u2","\\"],["u3",null]]},)"
      R"("zones":{"cols":["uid","name"],"rows":[["z1","Nord"]]}},"tombstones":[["zones","z9",5]]})";
  struct Case {
    const char* name;
    std::string copy;
    std::string expected;
  };
  const Case cases[] = {
      {"rows held alike go, changed and new ones stay, head and tombstones untouched",
       R"({"animals":3,"device":"web","settings":[["farmName","a],[\"b",1]],"tables":{)"
       R"("animals":{"cols":["uid","notes"],"rows":[["u1","x],[\"y"],["u2","\\\\"],["u3",null],["u4","]"]]},)"
       R"("zones":{"cols":["uid","name"],"rows":[["z1","Nord"]]}},"tombstones":[["zones","z9",5],["animals","u7",6]]})",
       R"({"animals":3,"device":"web","settings":[["farmName","a],[\"b",1]],"tables":{)"
       R"("animals":{"cols":["uid","notes"],"rows":[["u2","\\\\"],["u4","]"]]},)"
       R"("zones":{"cols":["uid","name"],"rows":[]}},"tombstones":[["zones","z9",5],["animals","u7",6]]})"},
      {"a table under other columns keeps every row",
       R"({"tables":{"zones":{"cols":["uid","name","notes"],"rows":[["z1","Nord",null]]},)"
       R"("animals":{"cols":["uid","notes"],"rows":[["u3",null]]}}})",
       R"({"tables":{"zones":{"cols":["uid","name","notes"],"rows":[["z1","Nord",null]]},)"
       R"("animals":{"cols":["uid","notes"],"rows":[]}}})"},
      {"a table this farm does not have keeps every row",
       R"({"tables":{"feed_types":{"cols":["uid"],"rows":[["u1"]]}}})",
       R"({"tables":{"feed_types":{"cols":["uid"],"rows":[["u1"]]}}})"},
      {"a text not of the writer's shape passes whole",
       R"({"tables":{"animals":{"rows":[["u3",null]],"cols":["uid","notes"]}}})",
       R"({"tables":{"animals":{"rows":[["u3",null]],"cols":["uid","notes"]}}})"},
      {"a text cut short passes whole", R"({"tables":{"animals":{"cols":["uid","notes"],"rows":[["u3",null])",
       R"({"tables":{"animals":{"cols":["uid","notes"],"rows":[["u3",null])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(without_rows_held(c.copy, own), c.expected);
  }
  // Against a text that is not a document, nothing is dropped.
  EXPECT_EQ(without_rows_held(cases[0].copy, "not json"), cases[0].copy);
}

struct SiteReply {
  json head;
  std::string image;  // inflated
  std::string sync;
};

SiteReply merge_site_copy(AppState& state, const std::optional<std::string>& site) {
  Request request = test::raw_request("sync_merge_site_copy", site.value_or(""));
  if (!site) request.headers["x-site-none"] = "1";
  Reply reply = handle_request(request, state);
  EXPECT_EQ(reply.kind, Reply::Kind::bytes) << reply.body;
  const auto line = reply.body.find('\n');
  SiteReply out{json::parse(reply.body.substr(0, line)), "", ""};
  const auto gzipped = out.head["imageGzip"].get<std::size_t>();
  auto image = gunzip_member(std::string_view(reply.body).substr(line + 1, gzipped), std::size_t{1} << 30);
  EXPECT_TRUE(image) << image.error();
  out.image = image.value_or("");
  out.sync = reply.body.substr(line + 1 + gzipped);
  return out;
}

std::size_t animal_rows(const CompactDocument& doc) {
  const DocTable* animals = doc.table("animals");
  return animals ? doc.rows(*animals).size() : 0;
}

TEST(SiteCopy, TheSyncFileBackCarriesOnlyWhatThisFarmLacksAndMergesAsTheWholeCopy) {
  test::FarmFolder farm(
      "INSERT INTO settings (key, value) VALUES ('farmName', 'Bergerie');"
      "INSERT INTO zones (name) VALUES ('Nord');"
      "INSERT INTO animals (code, sex, origin, entry_date, notes) VALUES "
      "('S-0001', 'F', 'initial', '2019-01-01', 'a \"quoted\" ],[ note \\'),"
      "('S-0002', 'F', 'initial', '2019-01-01', NULL), ('S-0003', 'M', 'initial', '2019-01-01', NULL);"
      "INSERT INTO lambings (ewe_id, date) VALUES (1, '2021-03-01');"
      "INSERT INTO expenses (date, category, amount) VALUES ('2021-01-01', 'feed', 300), ('2021-02-01', 'vet', 80);");
  test::TempDir dir;

  // Onto an empty site farm: the copy is this farm, and nothing of it needs to come back.
  SiteReply first = merge_site_copy(*farm.state, std::nullopt);
  auto back = read_sync_bytes(first.sync, DocumentPart::merge);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(animal_rows(*back), 0u);

  // The site's copy moves on (an animal edited, one added, an expense deleted); so does this farm.
  test::write_file(dir / "site.db", first.image);
  {
    auto site = open_db((dir / "site.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(site);
    test::exec_sql(site->get(),
                   "UPDATE animals SET notes = 'seen on the site', mtime = mtime + 1000 WHERE code = 'S-0002';"
                   "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0004', 'F', 'initial', '2020-01-01');"
                   "DELETE FROM expenses WHERE category = 'vet';");
  }
  farm.exec("UPDATE animals SET notes = 'seen here', mtime = mtime + 1000 WHERE code = 'S-0003';");
  auto site_file = read_file(dir / "site.db");
  ASSERT_TRUE(site_file);
  // As the page hands it over: gzipped, as the site keeps it.
  auto site_gzip = gzip_bytes(*site_file);
  ASSERT_TRUE(site_gzip);
  SiteReply second = merge_site_copy(*farm.state, *site_gzip);
  EXPECT_EQ(second.head["toSite"]["updated"], 1);

  auto short_doc = read_sync_bytes(second.sync, DocumentPart::merge);
  ASSERT_TRUE(short_doc) << short_doc.error();
  EXPECT_EQ(animal_rows(*short_doc), 2u);  // the site's edit and its new animal
  test::write_file(dir / "copy.db", second.image);
  auto copy = open_db((dir / "copy.db").string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(copy);
  auto whole_text = sync_document_text(copy->get(), kSiteCopyDevice);
  ASSERT_TRUE(whole_text) << whole_text.error();
  auto whole_doc = read_compact_document(*whole_text, DocumentPart::merge, {});
  ASSERT_TRUE(whole_doc);
  EXPECT_EQ(animal_rows(*whole_doc), 4u);

  // Two copies of this farm, one merging each document: the same farm and the same summary.
  farm.exec("VACUUM INTO '" + (dir / "a.db").string() + "'; VACUUM INTO '" + (dir / "b.db").string() + "';");
  auto a = open_db((dir / "a.db").string(), SQLITE_OPEN_READWRITE);
  auto b = open_db((dir / "b.db").string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(a && b);
  auto from_short = apply_sync_document(a->get(), *short_doc, true);
  auto from_whole = apply_sync_document(b->get(), *whole_doc, true);
  ASSERT_TRUE(from_short) << from_short.error();
  ASSERT_TRUE(from_whole) << from_whole.error();
  // Written a moment apart, the two documents may name different minutes.
  auto summary = [](const SyncSummary& s) {
    auto j = s.to_json();
    j.erase("exportedAt");
    return j;
  };
  EXPECT_EQ(summary(*from_short), summary(*from_whole));
  EXPECT_EQ(json({from_short->added, from_short->updated, from_short->deleted}), json({1, 1, 1}));
  // Each import writes its own audit row (a new uid); the summary above gives its details.
  EXPECT_EQ(test::dump_text(test::canonical_dump(a->get(), true)), test::dump_text(test::canonical_dump(b->get(), true)));
  EXPECT_EQ(test::check_farm(a->get()), "ok");
  EXPECT_EQ(test::query(a->get(), "SELECT notes FROM animals ORDER BY code"),
            json::parse(R"([{"notes":"a \"quoted\" ],[ note \\"},{"notes":"seen on the site"},{"notes":"seen here"},{"notes":null}])"));
}

// Over the merge corpus, the site sync's way back: the case's farm stands as
// this farm, and a copy of it that took the case's document as the site's copy.
// The copy's document merges into this farm exactly as it does without the rows
// this farm's own export holds alike. Copies of one farm take each document, so
// uids and times agree; this farm's export is made on a copy of its own, since
// a first export writes the farm's identity.
TEST(SiteCopy, OnTheCorpusTheCopysDocumentWithoutRowsHeldMergesAsTheWholeOne) {
  namespace fs = std::filesystem;
  std::size_t dropped = 0;
  for (const auto& entry : fs::directory_iterator(test::fixtures_dir() / "sync")) {
    if (!entry.is_directory()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path dir = entry.path();
    test::TempDir tmp;
    {
      DbHandle farm = test::make_farm_db(tmp / "farm.db");
      test::exec_sql(farm.get(), *read_file(dir / "local.sql"));
      for (const char* name : {"a.db", "b.db", "own.db", "site.db"})
        test::exec_sql(farm.get(), "VACUUM INTO '" + (tmp / name).string() + "'");
    }
    auto open = [&](const char* name) { return open_db((tmp / name).string(), SQLITE_OPEN_READWRITE); };
    auto a = open("a.db"), b = open("b.db"), own_db = open("own.db"), site = open("site.db");
    ASSERT_TRUE(a && b && own_db && site);
    const json document = json::parse(*read_file(dir / "document.json"));
    // A document that names no farm identity is no sync file, forced or not: no copy takes it.
    if (!document.value("farmId", json()).is_string() || !is_farm_identity(document["farmId"].get<std::string>())) continue;
    ASSERT_TRUE(apply_sync_document(site->get(), document, true));
    auto own = sync_document_text(own_db->get());
    auto whole = sync_document_text(site->get(), kSiteCopyDevice);
    ASSERT_TRUE(own && whole);
    const std::string shorter = without_rows_held(*whole, *own);
    dropped += whole->size() - shorter.size();

    auto from_whole = apply_sync_document(a->get(), json::parse(*whole), true);
    auto from_short = apply_sync_document(b->get(), json::parse(shorter), true);
    ASSERT_TRUE(from_whole) << from_whole.error();
    ASSERT_TRUE(from_short) << from_short.error();
    EXPECT_EQ(from_short->to_json(), from_whole->to_json());
    EXPECT_EQ(test::dump_text(test::canonical_dump(b->get(), true)), test::dump_text(test::canonical_dump(a->get(), true)));
    EXPECT_EQ(test::check_farm(b->get()), "ok");
  }
  EXPECT_GT(dropped, 0u) << "no corpus case held a row alike: the comparison proved nothing";
}

// The site's file may come gzipped; one that does not inflate is the site's
// damaged copy, and this farm is left as it was (its identity, which a
// first export writes, it has from an earlier one).
TEST(SiteCopy, AGzippedSiteFileThatDoesNotInflateIsADamagedCopy) {
  test::FarmFolder farm("INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2019-01-01');");
  auto database = gzip_bytes(std::string(5000, 'x'));
  ASSERT_TRUE(database);
  ASSERT_EQ(farm.call("sync_export_bytes").kind, Reply::Kind::bytes);
  const std::string before = test::dump_text(test::canonical_dump(farm.db()));
  struct Case {
    const char* name;
    std::string file;
    const char* error;
  };
  const Case cases[] = {
      {"a gzip cut short", database->substr(0, 30), "SITE_COPY_DAMAGED"},
      {"a gzip with bytes after it", *database + "more", "SITE_COPY_DAMAGED"},
      {"a gzip of bytes that are no database", *database, "SITE_COPY_DAMAGED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handle_request(test::raw_request("sync_merge_site_copy", c.file), *farm.state), Reply::error(c.error));
  }
  EXPECT_EQ(test::dump_text(test::canonical_dump(farm.db())), before);
}

}  // namespace
}  // namespace harvel
