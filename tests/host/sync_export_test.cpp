// The sync document of a small farm, field by field, and the file it makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "app/command_table.h"
#include "lib/files.h"
#include "sync/gzip.h"
#include "sync/sync_document.h"
#include "sync/sync_reader.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

using nlohmann::json;

// Checks what a farm turns into when exported: the document's members, its text, the gzip bytes
// and the file on disk. The fixture fills a farm with references that resolve, dangle or have no
// source type, and its tests look the exported rows up by uid. Building a document also stores the
// farm's identity in settings when none is usable, and several suites depend on that write. The
// last suites exercise the gzip writer and reader alone, with size caps, damaged members and input
// that arrives in pieces or fails midway.
class SyncExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Local ids differ from uids throughout, so a reference exported as a bare id would be
    // noticed. Animal 6 names dam 99, which does not exist, hence foreign keys are off around that
    // insert. The expenses cover a feed source that exists (9), an id with no source type, a feed
    // move that is missing (42) and a sale.
    farm_.exec(R"(
      INSERT INTO settings (key, value, mtime) VALUES ('farmName', 'Ferme Atlas', 111),
        ('syncSiteFarmId', 'site', 1), ('syncSiteLast', '5', 1), ('lambAlertsHidden', '[3]', 1), ('lang', NULL, NULL);
      UPDATE settings SET mtime = NULL WHERE key = 'lang';
      INSERT INTO zones (id, name, uid, mtime) VALUES (7, 'Nord', 'z1', 10);
      INSERT INTO purchases (id, date, total_price, uid, mtime) VALUES (3, '2024-01-01', 500, 'p1', 10);
      INSERT INTO animals (id, code, sex, origin, entry_date, purchase_id, zone_id, purchase_price, uid, mtime)
        VALUES (5, 'S-0001', 'F', 'purchased', '2024-01-01', 3, 7, 250.0, 'a1', 10);
      PRAGMA foreign_keys = OFF;
      INSERT INTO animals (id, code, sex, origin, entry_date, dam_id, status, uid, mtime)
        VALUES (6, 'S-0002', 'M', 'born', '2024-02-01', 99, 'sold', 'a2', 10);
      PRAGMA foreign_keys = ON;
      INSERT INTO sales (id, animal_id, date, price, uid, mtime) VALUES (4, 6, '2024-03-01', 800, 's1', 10);
      INSERT INTO feed_types (id, name, uid, mtime) VALUES (2, 'Orge', 'ft1', 10);
      INSERT INTO feed_moves (id, type_id, date, kind, qty, uid, mtime) VALUES (9, 2, '2024-01-02', 'in', 3.0, 'm1', 10);
      INSERT INTO expenses (date, category, amount, source_type, source_id, uid, mtime) VALUES
        ('2024-01-02', 'feed', 30, 'feed', 9, 'e1', 10), ('2024-01-03', 'other', 5, NULL, 9, 'e2', 10),
        ('2024-01-04', 'feed', 6, 'feed', 42, 'e3', 10), ('2024-01-05', 'x', 7, 'sale', 4, 'e4', 10);
      INSERT INTO incomes (date, category, amount, source_type, source_id, uid, mtime) VALUES
        ('2024-03-01', 'animal_sale', 800, 'sale', 4, 'i1', 10);
      INSERT INTO sync_tombstones VALUES ('weights', 'w-gone', 77);
    )");
  }

  // On failure this records a test failure and returns null json, so the caller goes on running.
  // The first call also writes syncFarmId into the farm.
  json document() {
    auto doc = build_sync_document(farm_.db());
    EXPECT_TRUE(doc) << doc.error();
    return doc ? *doc : json();
  }

  // Rows of one table as objects keyed by the document's `cols`.
  static std::map<std::string, json> rows_by_uid(const json& doc, const std::string& table) {
    // The [] operator on a const json requires the key to exist, so table must be one the document
    // carries.
    const auto& member = doc["tables"][table];
    std::map<std::string, json> out;
    for (const auto& row : member["rows"]) {
      json obj;
      // A row is a bare array without names: value i belongs to column i of cols.
      for (std::size_t i = 0; i < member["cols"].size(); ++i) obj[member["cols"][i].get<std::string>()] = row[i];
      out[obj["uid"].get<std::string>()] = obj;
    }
    return out;
  }

  test::FarmFolder farm_;
};

TEST_F(SyncExport, DocumentCarriesTheFarmFieldByField) {
  json doc = document();
  EXPECT_EQ(doc["format"], "morva-farm-sync");
  EXPECT_EQ(doc["formatVersion"], 1);
  EXPECT_EQ(doc["schema"], 10);
  EXPECT_EQ(doc["farmName"], "Ferme Atlas");
  // Two animals are stored, S-0002 with status sold, and the count is 1, although both rows travel
  // in the animals table.
  EXPECT_EQ(doc["animals"], 1);
  EXPECT_EQ(doc["device"], host_device_kind());
  EXPECT_TRUE(std::regex_match(doc["exportedAt"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")));
  EXPECT_TRUE(std::regex_match(doc["farmId"].get<std::string>(), std::regex("[0-9a-f]{24}")));
  EXPECT_EQ(document()["farmId"], doc["farmId"]) << "the identity is made once";

  // Settings travel as key, value, mtime. The syncSite keys, lambAlertsHidden and the identity
  // stay out of the list, and the null mtime of lang becomes 0.
  EXPECT_EQ(doc["settings"], json::parse(R"([["farmName","Ferme Atlas",111],["lang",null,0]])"));
  EXPECT_EQ(doc["tombstones"], json::parse(R"([["weights","w-gone",77]])"));

  std::vector<std::string> names;
  for (auto& [name, member] : doc["tables"].items()) {
    names.push_back(name);
    // The expected columns come from the live schema, so a new column is covered without editing
    // this test. The document must keep the table's own order, with id left out.
    auto cols = test::query(farm_.db(), "SELECT name FROM pragma_table_info('" + name + "') WHERE name <> 'id'");
    ASSERT_EQ(member["cols"].size(), cols.size()) << name;
    for (std::size_t i = 0; i < cols.size(); ++i) EXPECT_EQ(member["cols"][i], cols[i]["name"]) << name;
    EXPECT_EQ(member["cols"].back(), "mtime");
    EXPECT_EQ(member["cols"][cols.size() - 2], "uid");
  }
  // Adding a table to the document, or dropping one, means changing this count.
  EXPECT_EQ(names.size(), 16u);

  auto animals = rows_by_uid(doc, "animals");
  EXPECT_EQ(animals["a1"]["purchase_id"], "p1");
  EXPECT_EQ(animals["a1"]["zone_id"], "z1");
  // Comparing the dumped text tells 250.0 from 250, which compare equal as json numbers.
  EXPECT_EQ(animals["a1"]["purchase_price"].dump(), "250.0");
  EXPECT_TRUE(animals["a2"]["dam_id"].is_null()) << "a parent that does not exist travels as null";
  EXPECT_EQ(rows_by_uid(doc, "sales")["s1"]["animal_id"], "a2");
  EXPECT_EQ(rows_by_uid(doc, "feed_moves")["m1"]["type_id"], "ft1");
  auto expenses = rows_by_uid(doc, "expenses");
  // The id is resolved through source_type: feed with 9 becomes m1, while 9 without a type and
  // feed with the missing 42 both become null.
  EXPECT_EQ(expenses["e1"]["source_id"], "m1");
  EXPECT_TRUE(expenses["e2"]["source_id"].is_null());
  EXPECT_TRUE(expenses["e3"]["source_id"].is_null());
  EXPECT_TRUE(expenses["e4"]["source_id"].is_null()) << "\"sale\" names no parent in expenses";
  // The same type and id, sale and 4, give null in expenses but s1 here: which types have a parent
  // depends on the table.
  EXPECT_EQ(rows_by_uid(doc, "incomes")["i1"]["source_id"], "s1");
  // Column names are strings in cols, so this search of the whole text catches an exported id
  // column as well as an object key. The opening quote keeps farmId from matching.
  EXPECT_EQ(doc.dump().find("\"id\""), std::string::npos);
}

TEST_F(SyncExport, FileIsOneGzipMemberThatGzipReads) {
  auto reply = handle_request(test::raw_request("sync_export_bytes", ""), *farm_.state);
  ASSERT_EQ(reply.kind, Reply::Kind::bytes) << reply.body;
  // The length is passed because the header contains zero bytes, where a C string would end.
  const std::string header("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  EXPECT_EQ(reply.body.substr(0, 10), header);

  auto path = farm_.dir / "farm.morvasync";
  test::write_file(path, reply.body);
  std::string cmd = "gzip -dc '" + path.string() + "' > '" + (farm_.dir / "out.json").string() + "'";
  // The system's gzip acts as an independent reader, so a mistake shared by the project's own
  // writer and reader would still show.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto text = read_file(farm_.dir / "out.json");
  ASSERT_TRUE(text);
  // Keys are written in sorted order, which puts animals first, and the text is compact, so it has
  // no line break.
  EXPECT_TRUE(text->starts_with("{\"animals\":1,\"device\":"));
  EXPECT_EQ(text->find('\n'), std::string::npos);
  auto doc = parse_sync_bytes(reply.body);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ((*doc)["farmName"], "Ferme Atlas");
}

TEST_F(SyncExport, ExportWritesTheFileAndRepliesItsSize) {
  auto dest = farm_.dir / "out.morvasync";
  test::write_file(dest, std::string(100000, 'x'));  // an older, larger file is replaced whole
  auto reply = handle_request(test::json_request("sync_export", json{{"path", "file://" + dest.string()}}.dump()),
                              *farm_.state);
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  auto bytes = read_file(dest);
  ASSERT_TRUE(bytes);
  // The reply is a JSON string, so the expected size text is dumped to gain its quotes.
  EXPECT_EQ(reply.body, json(kib_text(bytes->size())).dump());
  EXPECT_TRUE(parse_sync_bytes(*bytes));
  EXPECT_FALSE(std::filesystem::exists(dest.string() + ".tmp"));

  auto missing = farm_.dir / "no-such-folder" / "x.morvasync";
  reply = handle_request(test::json_request("sync_export", json{{"path", missing.string()}}.dump()), *farm_.state);
  // A missing folder is reported with the system's error text, and the export must not create the
  // folder to get round it.
  EXPECT_EQ(reply, Reply::error("No such file or directory (os error 2)"));
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// What the farm file holds cannot keep the export from answering: a trigger that
// never ends (on the identity the export writes, or on any table) stops at its
// bound with TOO_LONG, the farm as it was and the next command working.
TEST(SyncExportBound, EndlessTriggersOfTheFarmStopAtTheBound) {
  // The recursion has no end condition and COUNT needs the last row, so this query cannot finish
  // by itself.
  const std::string endless = "SELECT COUNT(*) FROM (WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r)";
  struct Case {
    const char* name;
    std::string trigger;
  };
  // The identity is written by an insert when its row is missing and by an update when the row
  // holds NULL, so each path gets its own trigger.
  const Case cases[] = {
      {"on writing the farm's identity",
       "CREATE TRIGGER endless AFTER INSERT ON settings WHEN NEW.key = 'syncFarmId' BEGIN " + endless + "; END"},
      {"on updating it", "INSERT INTO settings (key, value) VALUES ('syncFarmId', NULL);"
                         "CREATE TRIGGER endless AFTER UPDATE ON settings BEGIN " + endless + "; END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FarmFolder farm;
    farm.exec(c.trigger);
    const std::string before = test::dump_text(test::canonical_dump(farm.db()));
    {
      // The inner block ends this object's life before the follow-up command; 200 ms keeps the
      // wait for the bound short.
      const test::LoweredTimeLimit limit(std::chrono::milliseconds(200));
      EXPECT_EQ(handle_request(test::raw_request("sync_export_bytes", ""), *farm.state), Reply::error("TOO_LONG"));
    }
    // The trigger fires in the middle of the identity write, so an equal dump shows that the
    // stopped export left nothing half done.
    EXPECT_EQ(test::dump_text(test::canonical_dump(farm.db())), before);
    Reply next = farm.call("db_execute", {{"sql", "INSERT INTO zones (name, uid, mtime) VALUES ('Sud', 'z9', 1)"},
                                          {"params", json::array()}});
    EXPECT_EQ(next.kind, Reply::Kind::json) << next.body;
  }
}

// The export reads and writes the farm's own tables, never a temporary object of
// the same name on the connection.
TEST_F(SyncExport, TemporaryObjectsOfTheSameNameAreNoPartOfTheFarm) {
  // Taken before the temporary objects exist, so it holds the farm's true content and its identity
  // is already stored.
  const json real = document();
  // SQLite looks up an unqualified name in temp before main, so each of these objects would hide
  // the farm's table from a query that omits the schema.
  farm_.exec("CREATE TEMP VIEW animals AS SELECT 99 AS id, 'fake' AS uid;"
             "CREATE TEMP TABLE settings (key TEXT, value TEXT, mtime INTEGER);"
             "INSERT INTO temp.settings VALUES ('farmName', 'Fausse', 1), ('syncFarmId', 'ffffffffffffffffffffffff', 1);"
             "CREATE TEMP TABLE sync_tombstones (tbl, uid, mtime);");
  json doc = document();
  EXPECT_EQ(doc["farmId"], real["farmId"]);
  EXPECT_EQ(doc["farmName"], "Ferme Atlas");
  EXPECT_EQ(doc["animals"], real["animals"]);
  EXPECT_EQ(doc["tables"], real["tables"]);
  EXPECT_EQ(doc["settings"], real["settings"]);
  EXPECT_EQ(doc["tombstones"], real["tombstones"]);
  // The main prefix matters: a bare settings would count the row of the temporary table instead.
  EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM main.settings WHERE key = 'syncFarmId'"), 1);
}

TEST(SyncExportText, SizeIsKibRoundedUp) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {2048, "2 KB"}, {2049, "3 KB"}};
  for (auto [bytes, text] : cases) EXPECT_EQ(kib_text(bytes), text) << bytes;
}

TEST(SyncExportNoFarm, RepliesDatabaseNotOpen) {
  test::TempDir dir;
  AppState state(dir.path());
  EXPECT_EQ(handle_request(test::raw_request("sync_export_bytes", ""), state), Reply::error("database not open"));
  EXPECT_EQ(handle_request(test::json_request("sync_export", nlohmann::json{{"path", (dir / "x").string()}}.dump()), state),
            Reply::error("database not open"));
  // With no path and no open farm, the reply names the missing key: arguments are checked before
  // the database.
  EXPECT_EQ(handle_request(test::json_request("sync_export", "{}"), state),
            Reply::error("invalid args `path` for command `sync_export`: command sync_export missing required key path"));
}

TEST(SyncExportEmpty, EmptyFarmExportsEveryTableWithNoRows) {
  test::FarmFolder farm;
  auto doc = build_sync_document(farm.db());
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ((*doc)["animals"], 0);
  EXPECT_EQ((*doc)["farmName"], "");
  for (auto& [name, member] : (*doc)["tables"].items()) EXPECT_TRUE(member["rows"].empty()) << name;
  // Exporting is not a pure read: even an empty farm gains its identity row.
  EXPECT_EQ(test::count(farm.db(), "SELECT COUNT(*) FROM settings WHERE key = 'syncFarmId'"), 1);
}

TEST(SyncExportEmpty, NullIdentityCountsAsMissing) {
  test::FarmFolder farm;
  farm.exec("INSERT INTO settings (key, value) VALUES ('syncFarmId', NULL)");
  auto doc = build_sync_document(farm.db());
  ASSERT_TRUE(doc) << doc.error();
  auto id = test::query(farm.db(), "SELECT value FROM settings WHERE key = 'syncFarmId'");
  // The NULL row must be filled in place; a second row for the key would fail here.
  ASSERT_EQ(id.size(), 1u);
  EXPECT_EQ(id[0]["value"], (*doc)["farmId"]);
  EXPECT_TRUE(std::regex_match((*doc)["farmId"].get<std::string>(), std::regex("[0-9a-f]{24}")));
}

// A stored identity that is no farm identity (an older file restored) is
// replaced as a missing one is, and the farm's file is one every reader takes;
// a sound one stays.
TEST(SyncExportEmpty, AnIdentityThatIsNoFarmIdentityIsReplaced) {
  struct Case {
    const char* name;
    const char* value;
    bool kept;
  };
  // Each value is pasted into the SQL as a literal, so a case chooses its storage type too: quoted
  // text, a bare number or a blob.
  const Case cases[] = {
      {"a farm identity", "'0123456789abcdef01234567'", true},
      {"upper-case letters", "'0123456789ABCDEF01234567'", false},
      {"one character short", "'0123456789abcdef0123456'", false},
      {"a word", "'ferme'", false},
      {"a number", "123456789012345678901234", false},
      {"bytes", "x'30313233343536373839616263646566303132333435'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FarmFolder farm;
    farm.exec(std::string("INSERT INTO settings (key, value) VALUES ('syncFarmId', ") + c.value + ")");
    Reply reply = farm.call("sync_export_bytes");
    ASSERT_EQ(reply.kind, Reply::Kind::bytes) << reply.body;
    auto read = read_sync_bytes(reply.body, DocumentPart::merge);
    ASSERT_TRUE(read) << read.error();
    const std::string id = read->member("farmId")->get<std::string>();
    // The stored value must equal the exported one, or the next export would carry another
    // identity. The id can be spliced into JSON unescaped because an accepted one is plain hex.
    EXPECT_EQ(test::query(farm.db(), "SELECT value FROM settings WHERE key = 'syncFarmId'"), json::parse(R"([{"value":")" + id + R"("}])"));
    // Checked in both directions: the sound identity must survive, and a rejected value must not
    // be turned into it.
    EXPECT_EQ(id == "0123456789abcdef01234567", c.kept);
  }
}

TEST_F(SyncExport, TextIsWhatTheJsonWriterMakesOfTheDocument) {
  // These values are hard to write as JSON: quotes, control characters, invalid UTF-8, blobs,
  // negative zero, and 9007199254740993, which is 2^53 + 1 and would lose its last digit as a
  // double.
  farm_.exec(R"(
    INSERT INTO animals (code, sex, origin, entry_date, notes, birth_weight, purchase_price, uid, mtime) VALUES
      ('S-0003', 'F', 'initial', '2024-01-01', 'say "hi"\ back' || char(10, 9, 1) || 'نعجة 🐑', 0.1, 1e300, 'a3', 9007199254740993),
      ('S-0004', 'F', 'initial', '2024-01-01', CAST(X'C328FF' AS TEXT), -0.0, 3.5, 'a4', 10),
      ('S-0005', 'F', 'initial', '2024-01-01', X'00FF41', 2.0, NULL, 'a5', -1);
    INSERT INTO settings (key, value, mtime) VALUES (CAST(X'6B65FF' AS TEXT), X'41', 2.5);
  )");
  auto text = sync_document_text(farm_.db());
  ASSERT_TRUE(text) << text.error();
  // Parsing and dumping again must give the same bytes, which pins key order, escapes and number
  // format. The parser rejects invalid UTF-8, so such bytes may not reach the text unchanged.
  EXPECT_EQ(json::parse(*text).dump(), *text);
}

TEST(SyncGzip, LargeTextsDeflatedInPartsAreOneMemberThatGzipReads) {
  test::TempDir dir;
  const std::size_t part = 1 << 20;
  // The sizes lie just below, at and just above one part of 1 MiB, plus nothing at all and three
  // parts with a remainder.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, part - 1, part, part + 1, 3 * part + 12345}) {
    // Repeats across part boundaries, as a document's rows do, and noise.
    std::string text(size, ' ');
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < size; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Each 3000-byte cycle has 2000 patterned bytes and 1000 of noise. The part boundaries fall
      // at positions 1576, 152 and 1728 of a cycle, all inside the pattern, so repeats run across
      // them. The fixed seed makes each run identical.
      text[i] = i % 3000 < 2000 ? static_cast<char>('a' + i % 23) : static_cast<char>(seed >> 24);
    }
    auto z = gzip_bytes(text);
    ASSERT_TRUE(z) << z.error();
    EXPECT_EQ(z->substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10)) << size;
    auto back = gunzip_member(*z, size);
    ASSERT_TRUE(back) << size << ": " << back.error();
    EXPECT_EQ(*back, text) << size;

    auto gz = dir.path() / "text.gz";
    auto plain = dir.path() / "text";
    test::write_file(gz, *z);
    test::write_file(plain, text);
    // A pipeline returns the status of its last command, cmp, so gzip's own verdict needs this
    // separate call.
    EXPECT_EQ(std::system(("gzip -t '" + gz.string() + "'").c_str()), 0) << size;
    EXPECT_EQ(std::system(("gzip -dc '" + gz.string() + "' | cmp -s - '" + plain.string() + "'").c_str()), 0) << size;
  }
}

TEST(SyncGzip, RoundTripsAndKeepsTheHeader) {
  std::string text(300000, 'a');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  auto z = gzip_bytes(text);
  ASSERT_TRUE(z) << z.error();
  auto back = gunzip_member(*z, text.size());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, text);
  EXPECT_FALSE(gunzip_member(*z, text.size() - 1)) << "the size cap holds";
}

// A text of many megabytes is inflated ahead of its reader: a fault in the last
// bytes still fails the whole member, and a reader that stops early is not kept waiting.
TEST(SyncGzip, LargeMembersAreCheckedToTheirEnd) {
  std::string text;
  for (std::int64_t i = 0; text.size() < (9u << 20); ++i) text += "[\"" + std::to_string(i * 7919) + "\"],";
  auto z = gzip_bytes(text);
  ASSERT_TRUE(z) << z.error();
  std::string flipped_crc = *z;
  // A member ends with four CRC bytes and four length bytes, so the sixth byte from the end lies
  // in the CRC and the data itself stays intact.
  flipped_crc[flipped_crc.size() - 6] ^= 1;
  struct Case {
    const char* label;
    std::string bytes;
    std::size_t max_size;
    bool ok;
  };
  // Cutting 12 bytes removes the 8-byte trailer and the last 4 bytes of compressed data.
  const Case cases[] = {
      {"intact", *z, text.size(), true},
      {"one byte over the cap", *z, text.size() - 1, false},
      {"truncated", z->substr(0, z->size() - 12), text.size(), false},
      {"flipped CRC", flipped_crc, text.size(), false},
      {"trailing bytes", *z + "x", text.size(), false},
  };
  for (const auto& c : cases) {
    auto back = gunzip_member(c.bytes, c.max_size);
    EXPECT_EQ(bool(back), c.ok) << c.label;
    if (back) {
      // A plain equality inside EXPECT_TRUE avoids printing megabytes of text when it fails.
      EXPECT_TRUE(*back == text) << c.label;
    }
  }
  // Each amount is below the 9 MiB of text, so the reader is destroyed with data still to come and
  // must not hang.
  for (std::size_t keep : {std::size_t{0}, std::size_t{100}, std::size_t{5} << 20}) {
    GunzipReader reader(*z, text.size());
    std::string head(keep, '\0');
    reader.stream().read(head.data(), static_cast<std::streamsize>(keep));
    EXPECT_EQ(head, text.substr(0, keep));
    // Success means the member was checked to its end, so a partial read may not report it.
    EXPECT_FALSE(reader.outcome()) << "read " << keep << " bytes only";
  }
  // The syntax error sits near the start with megabytes behind it, so the parser gives up while
  // most of the text is unread.
  EXPECT_EQ(parse_sync_bytes(gzip_bytes("{\"format\": x" + text).value()), std::unexpected(std::string("NOT_SYNC_FILE")));
}

// A member taken from a source piece by piece reads the same wherever the
// pieces end; a source that fails ends the stream with its own text, after
// every byte it gave before.
TEST(SyncGzip, MembersFromASourceReadTheSameWhereverThePiecesEnd) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "[\"" + std::to_string(i * 7919) + "\"],";
  const std::string z = gzip_bytes(text).value();
  const std::string kFailed = "Input/output error (os error 5)";
  struct Case {
    std::size_t piece;
    std::size_t fail_after;  // pieces given before the source fails; SIZE_MAX for never
  };
  // Rounded up, so a short last piece counts too: 25 bytes would give (25 + 9) / 10 = 3 pieces.
  const std::size_t never = SIZE_MAX, pieces_of_10 = (z.size() + 9) / 10;
  // Pieces of 1 and 3 split the 10-byte header, 10 matches it exactly, and the size minus 8 leaves
  // the trailer in a piece of its own.
  const Case cases[] = {
      {1, never}, {3, never}, {10, never}, {z.size() - 8, never}, {z.size() - 1, never}, {z.size(), never},
      {10, 0}, {10, 1}, {10, pieces_of_10 / 2}, {10, pieces_of_10 - 1},
      {10, pieces_of_10},  // every byte given, the failure comes as the reader looks for more
  };
  for (const auto& c : cases) {
    std::size_t at = 0, given = 0;
    // The count is compared before it grows, so fail_after 0 fails on the first call. Once all
    // bytes are given, substr returns an empty view, which marks the end. The offset advances by
    // the real piece length and so never passes the end of z, which must outlive the reader.
    GunzipReader reader(ByteChunks([&]() -> Result<std::string_view> {
                          if (given++ == c.fail_after) return err_text(kFailed);
                          std::string_view piece = std::string_view(z).substr(at, c.piece);
                          at += piece.size();
                          return piece;
                        }),
                        text.size());
    // The stream is drained first, since the outcome is judged on a member read to its end.
    std::string out{std::istreambuf_iterator<char>(reader.stream()), std::istreambuf_iterator<char>()};
    const std::string label = std::to_string(c.piece) + " / " + std::to_string(c.fail_after);
    if (c.fail_after == never) {
      EXPECT_TRUE(reader.outcome()) << label;
      EXPECT_FALSE(reader.source_failed()) << label;
      EXPECT_TRUE(out == text) << label;
    } else {
      EXPECT_EQ(reader.outcome(), std::unexpected(kFailed)) << label;
      EXPECT_TRUE(reader.source_failed()) << label;
      // Bytes inflated before the failure are still delivered, and they must be a correct
      // beginning of the text, possibly empty.
      EXPECT_TRUE(text.starts_with(out)) << label;
    }
  }
}

}  // namespace
}  // namespace harvel
