// Peek and import through the command table: the checks on bad files, the
// identity rules, and an import that fails leaving the farm as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

#include "lib/bounded_json.h"
#include "app/command_table.h"
#include "sync/gzip.h"
#include "sync/stmt_cache.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"
#include "farm_fixture.h"
#include "sync_test_support.h"
#include "child_run.h"
#include "gzip_pattern.h"

namespace harvel {
namespace {

using nlohmann::json;

constexpr const char* kFarmId = "aaaaaaaaaaaaaaaaaaaaaaaa";

// A farm with one animal and an identity, and a valid document of the same farm.
class SyncImport : public ::testing::Test {
 protected:
  void SetUp() override {
    farm_.exec(std::string("INSERT INTO settings (key, value, mtime) VALUES ('syncFarmId', '") + kFarmId + "', 1);"
               "INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) "
               "VALUES ('S-0001', 'F', 'initial', '2024-01-01', 'a1', 10);");
  }

  static json base_doc() {
    return json{{"format", "morva-farm-sync"}, {"formatVersion", 1}, {"schema", 10}, {"farmId", kFarmId},
                {"farmName", "Autre"}, {"animals", 1}, {"device", "web"}, {"exportedAt", "2025-01-02 03:04"},
                {"settings", json::array()}, {"tombstones", json::array()},
                {"tables", {{"zones", {{"cols", {"name", "uid", "mtime"}}, {"rows", {{"Sud", "z-new", 20}}}}}}}};
  }
  static std::string gz(const std::string& text) { return *gzip_bytes(text); }
  static std::string gz(const json& doc) { return gz(doc.dump()); }

  Reply call(const Request& r) { return handle_request(r, *farm_.state); }
  Reply peek(const std::string& bytes) {
    auto path = farm_.dir / "in.morvasync";
    test::write_file(path, bytes);
    return call(test::json_request("sync_peek", json{{"path", path.string()}}.dump()));
  }
  Reply import(const std::string& bytes, bool force) {
    auto path = farm_.dir / "in.morvasync";
    test::write_file(path, bytes);
    return call(test::json_request("sync_import", json{{"path", path.string()}, {"force", force}}.dump()));
  }

  // The files in the backups folder, by name.
  std::vector<std::string> backup_files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(farm_.state->backup_dir)) out.push_back(e.path().filename());
    std::ranges::sort(out);
    return out;
  }

  test::FarmFolder farm_;
};

// The file's version of animal a1, at `mtime`, with ear tag `tag`.
json animal_doc(const json& base, const json& tag, int mtime) {
  json d = base;
  d["tables"] = {{"animals", {{"cols", {"code", "sex", "origin", "entry_date", "ear_tag", "uid", "mtime"}},
                              {"rows", {{"S-0001", "F", "initial", "2024-01-01", tag, "a1", mtime}}}}}};
  return d;
}

TEST_F(SyncImport, BadFilesAreRefusedWithTheirCodeAndChangeNothing) {
  std::string good = gz(base_doc());
  auto with = [](std::function<void(json&)> edit) {
    json d = base_doc();
    edit(d);
    return gz(d);
  };
  std::string flipped_crc = good;
  flipped_crc[flipped_crc.size() - 6] ^= 0x01;
  std::string bad_utf8 = base_doc().dump();
  bad_utf8.replace(bad_utf8.find("Autre"), 5, "Au\xff\xfe");
  std::string nested = base_doc().dump();
  nested.insert(nested.size() - 1, ",\"deep\":" + std::string(100000, '[') + std::string(100000, ']'));

  struct Case {
    const char* name;
    std::string bytes;
    const char* peek;    // "ok" when peek answers
    const char* import;  // without force
  };
  const Case cases[] = {
      {"plain JSON", base_doc().dump(), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"truncated", good.substr(0, good.size() - 12), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"flipped CRC", flipped_crc, "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"trailing bytes", good + "x", "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"two members", good + good, "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"invalid UTF-8", gz(bad_utf8), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"not JSON", gz(std::string("{\"format\":")), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"not an object", gz(std::string("[1]")), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"wrong marker", with([](json& d) { d["format"] = "morva-farm-sync "; }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"deeply nested", gz(nested), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"formatVersion 2", with([](json& d) { d["formatVersion"] = 2; }), "UPDATE_APP", "UPDATE_APP"},
      {"schema newer", with([](json& d) { d["schema"] = 11; }), "ok", "UPDATE_APP"},
      {"schema older", with([](json& d) { d["schema"] = 9; }), "ok", "UPDATE_OTHER"},
      {"schema missing", with([](json& d) { d.erase("schema"); }), "ok", "UPDATE_OTHER"},
      {"schema 10.0", with([](json& d) { d["schema"] = 10.0; }), "ok", "UPDATE_OTHER"},
      {"schema written as text", with([](json& d) { d["schema"] = "10"; }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"schema 10.5", with([](json& d) { d["schema"] = 10.5; }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"schema -1", with([](json& d) { d["schema"] = -1; }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"numeric farmId", with([](json& d) { d["farmId"] = 5; }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"no farmId", with([](json& d) { d.erase("farmId"); }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"farmId of 23 characters", with([](json& d) { d["farmId"] = std::string(23, 'a'); }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"farmId of 25 characters", with([](json& d) { d["farmId"] = std::string(25, 'a'); }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"farmId in upper case", with([](json& d) { d["farmId"] = std::string(24, 'A'); }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"farmId not hexadecimal", with([](json& d) { d["farmId"] = std::string(23, 'a') + "g"; }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"farmId of 80 hexadecimal characters", with([](json& d) { d["farmId"] = std::string(80, 'a'); }), "NOT_SYNC_FILE", "NOT_SYNC_FILE"},
      {"formatVersion 1e400", gz(base_doc().dump().replace(base_doc().dump().find("\"formatVersion\":1"), 17, "\"formatVersion\":1e400")),
       "UPDATE_APP", "UPDATE_APP"},
      {"other farm", with([](json& d) { d["farmId"] = "bbbbbbbbbbbbbbbbbbbbbbbb"; }), "ok", "OTHER_FARM"},
      {"formatVersion 1.0", with([](json& d) { d["formatVersion"] = 1.0; }), "ok", "ok"},
  };
  json before = test::canonical_dump(farm_.db());
  auto backups = [&] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(farm_.state->backup_dir)) n += e.is_regular_file();
    return n;
  };
  for (const auto& c : cases) {
    Reply p = peek(c.bytes);
    if (std::string(c.peek) == "ok") EXPECT_EQ(p.kind, Reply::Kind::json) << c.name << ": " << p.body;
    else EXPECT_EQ(p, Reply::error(c.peek)) << c.name;
    if (std::string(c.import) == "ok") {  // the last cases: the farm changes
      EXPECT_EQ(import(c.bytes, false).kind, Reply::Kind::json) << c.name;
      continue;
    }
    EXPECT_EQ(import(c.bytes, false), Reply::error(c.import)) << c.name;
    EXPECT_EQ(call(test::raw_request("sync_import_bytes", c.bytes)), Reply::error(c.import)) << c.name;
    EXPECT_EQ(test::canonical_dump(farm_.db()), before) << c.name;
    EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM sync_lock"), 0) << c.name;
    // A refused file takes no backup, so retention prunes none of the farm's older ones.
    EXPECT_EQ(backups(), 0u) << c.name;
  }
}

// Each value is held to its column as the forms hold it: a file with one that
// no form would store is refused whole, naming the table (and the animal's
// code), the farm as it was; what this program's copies, older ones included,
// may have stored still comes in.
TEST_F(SyncImport, ValuesThatNoFormWouldStoreRefuseTheFileWhole) {
  const std::string bad = "NOT_SYNC_FILE: a value no form would store, in ";
  auto table = [](const char* name, std::vector<std::string> cols, json row) {
    json d = base_doc();
    d["tables"] = {{name, {{"cols", cols}, {"rows", json::array({row})}}}};
    return d;
  };
  auto animal = [&](const char* col, json value) {
    return table("animals", {"code", "sex", "origin", "entry_date", col, "uid", "mtime"},
                 {"S-0002", "F", "initial", "2024-01-01", value, "a2", 20});
  };
  auto expense = [&](json amount) {
    return table("expenses", {"date", "category", "amount", "uid", "mtime"}, {"2024-02-01", "feed", amount, "e1", 20});
  };
  auto weight = [&](json kg, json date) {
    return table("weights", {"animal_id", "date", "kg", "uid", "mtime"}, {"a1", date, kg, "w1", 20});
  };
  auto sale = [&](json price) {
    return table("sales", {"animal_id", "date", "price", "uid", "mtime"}, {"a1", "2024-03-01", price, "s1", 20});
  };
  struct Case {
    const char* name;
    json doc;
    std::string answer;  // "ok" when it comes in
  };
  const Case cases[] = {
      {"a weight in words", weight("lourd", "2024-03-01"), bad + "weights"},
      {"a price in words", sale("cher"), bad + "sales"},
      {"an amount with letters after it", expense("12abc"), bad + "expenses"},
      {"an amount past the largest a form takes", expense(1e308), bad + "expenses"},
      {"an amount written as an array", expense(json::array({12})), bad + "expenses"},
      {"a flag in words", animal("is_breeder", "oui"), bad + "animals: S-0002"},
      {"a flag of 2", animal("is_breeder", 2), bad + "animals: S-0002"},
      {"a date that is no date", animal("birth_date", "hier"), bad + "animals: S-0002"},
      {"the 30th of February", weight(30, "2024-02-30"), bad + "weights"},
      {"a required date empty", weight(30, ""), bad + "weights"},
      {"an animal of a sex no form gives",
       table("animals", {"code", "sex", "origin", "entry_date", "uid", "mtime"}, {"S-0002", "Q", "initial", "2024-01-01", "a2", 20}),
       "NOT_SYNC_FILE"},
      {"an animal without a code",
       table("animals", {"code", "sex", "origin", "entry_date", "uid", "mtime"}, {nullptr, "F", "initial", "2024-01-01", "a2", 20}),
       "NOT_SYNC_FILE"},
      {"a price to the third decimal", sale(1234.567), "ok"},
      {"an empty optional date", animal("birth_date", ""), "ok"},
      {"an optional date left out", animal("birth_date", nullptr), "ok"},
      {"a flag written true", animal("is_breeder", true), "ok"},
      {"the 29th of February of a leap year", weight(30, "2024-02-29"), "ok"},
      {"the largest amount a form takes", expense(1e12), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FarmFolder farm(std::string("INSERT INTO settings (key, value, mtime) VALUES ('syncFarmId', '") + kFarmId + "', 1);"
                          "INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) "
                          "VALUES ('S-0001', 'F', 'initial', '2024-01-01', 'a1', 10);");
    const json before = test::canonical_dump(farm.db());
    Reply reply = handle_request(test::raw_request("sync_import_bytes", gz(c.doc)), *farm.state);
    if (c.answer == "ok") {
      EXPECT_EQ(reply.kind, Reply::Kind::json) << reply.body;
      continue;
    }
    EXPECT_EQ(reply, Reply::error(c.answer));
    EXPECT_EQ(test::canonical_dump(farm.db()), before);
    // The reader the tests look through gives the same verdict.
    if (c.answer.starts_with(bad)) {
      EXPECT_EQ(parse_sync_bytes(gz(c.doc)), std::unexpected(c.answer));
    }
  }
}

// The before-sync backup is the farm just before the import's first write:
// taken once by an import that changes a row, never by one that changes nothing.
TEST_F(SyncImport, OnlyAnImportThatChangesTakesItsBackupOfTheFarmAsItWas) {
  const std::string bytes = gz(animal_doc(base_doc(), "NEW", 20));
  Reply first = import(bytes, false);
  ASSERT_EQ(first.kind, Reply::Kind::json) << first.body;
  EXPECT_EQ(json::parse(first.body)["updated"], 1);
  EXPECT_EQ(test::query_open(*farm_.state, "SELECT ear_tag FROM animals WHERE uid = 'a1'"), "NEW");

  Reply again = import(bytes, false);
  EXPECT_EQ(again.body, R"({"added":0,"updated":0,"deleted":0,"recorded":0,"renamed":[],"farmName":"Autre","device":"web",)"
                        R"("exportedAt":"2025-01-02 03:04"})");
  EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM audit_log WHERE action = 'sync'"), 2);

  auto files = backup_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with("-before-sync.db")) << files[0];
  const auto backup = farm_.state->backup_dir / files[0];
  EXPECT_EQ(test::query_text(backup, "SELECT COALESCE(ear_tag, 'none') || ' ' || mtime FROM animals WHERE uid = 'a1'"),
            "none 10");
  EXPECT_EQ(test::query_text(backup, "SELECT COUNT(*) FROM sync_lock"), "0");
  EXPECT_EQ(test::query_text(backup, "SELECT COUNT(*) FROM audit_log"), "0");
}

// A backup that cannot be made ends an import that would change the farm, which
// stays as it was; one that changes nothing needs none and goes through.
TEST_F(SyncImport, FailedBackupStopsOnlyAnImportThatChanges) {
  ASSERT_EQ(import(gz(animal_doc(base_doc(), nullptr, 10)), false).kind, Reply::Kind::json);
  // A file where the backups folder was: no copy can be written there.
  std::filesystem::remove_all(farm_.state->backup_dir);
  test::write_file(farm_.state->backup_dir, "not a folder");
  struct Case {
    const char* name;
    json doc;
    bool goes_through;
  };
  const Case cases[] = {
      {"a newer row", animal_doc(base_doc(), "NEW", 20), false},
      {"a new row", base_doc(), false},
      {"the farm's own rows", animal_doc(base_doc(), nullptr, 10), true},
  };
  for (const auto& c : cases) {
    json before = test::canonical_dump(farm_.db());
    const auto audits = test::count(farm_.db(), "SELECT COUNT(*) FROM audit_log");
    Reply r = import(gz(c.doc), false);
    if (c.goes_through) {
      EXPECT_EQ(r.kind, Reply::Kind::json) << c.name << ": " << r.body;
      EXPECT_TRUE(r.body.starts_with(R"({"added":0,"updated":0,"deleted":0,)")) << c.name << ": " << r.body;
      EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM audit_log"), audits + 1) << c.name;
      continue;
    }
    EXPECT_EQ(r, Reply::error(kFolderUnwritable + farm_.state->backup_dir.string() + ": File exists (os error 17)"))
        << c.name << ": the backup's error, naming the folder";
    EXPECT_EQ(test::canonical_dump(farm_.db()), before) << c.name;
    EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM sync_lock"), 0) << c.name;
    EXPECT_TRUE(sqlite3_get_autocommit(farm_.db())) << c.name;
  }
}

// An exception on the inflating thread (from the source, as a failed
// allocation throws) ends the stream with its error, not the program.
TEST(GunzipThread, AnExceptionOnTheInflatingThreadIsTheStreamsError) {
  measure::ChildRun run = measure::in_child([]() -> std::string {
    GunzipReader reader(ByteChunks([]() -> Result<std::string_view> { throw std::bad_alloc(); }), std::size_t{1} << 20);
    while (!reader.next_block().empty()) {
    }
    auto outcome = reader.outcome();
    return outcome ? "read" : outcome.error();
  });
  ASSERT_TRUE(run.ended) << "the program ended";
  EXPECT_EQ(run.answer, "std::bad_alloc");
}

// A gate whose backup failed stays failed: no later write of the run gets through.
TEST(WriteGateTest, ABackupThatFailedLetsNoLaterWriteThrough) {
  int backups = 0;
  WriteGate gate([&]() -> Result<void> { ++backups; return err_text("disk full"); }, false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gate.open(), std::unexpected(std::string("disk full"))) << i;
  EXPECT_EQ(backups, 1);
}

// The gate goes by what each statement changed, run on a real farm through a
// gated statement cache: a trial run asks for the backup first only after a
// statement that changed a farm record (its triggers' changes included); a
// run with the backup due takes it once, before its first write of any kind.
TEST(WriteGateTest, OnlyAStatementThatChangedAFarmRecordAsksForTheBackup) {
  const std::string seed =
      "INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) VALUES ('S-0001', 'F', 'initial', '2024-01-01', 'a1', 10);"
      "INSERT INTO treatment_types (name, uid, mtime) VALUES ('Vaccin', 'tt', 10);"
      "INSERT INTO treatments (date, type_id, uid, mtime) VALUES ('2024-01-10', 1, 'tr', 10);"
      "INSERT INTO treatment_animals (treatment_id, animal_id, uid, mtime) VALUES (1, 1, 'ta-here', 10);";
  struct Case {
    const char* name;
    const char* setup;  // run before, outside the gate
    std::vector<const char*> statements;
    const char* trial;  // "ok", or the error of the trial run
  };
  const Case cases[] = {
      {"an INSERT OR IGNORE that ignored", "",
       {"INSERT OR IGNORE INTO treatment_animals (treatment_id, animal_id, uid, mtime) VALUES (1, 1, 'ta-there', 20)"}, "ok"},
      {"an UPDATE of no row", "", {"UPDATE animals SET notes = 'x' WHERE uid = 'none'"}, "ok"},
      {"a DELETE of no row", "", {"DELETE FROM animals WHERE uid = 'none'"}, "ok"},
      {"quiet rows only", "",
       {"INSERT INTO sync_lock VALUES (1)", "INSERT INTO sync_tombstones (tbl, uid, mtime) VALUES ('zones', 'z', 1)",
        "INSERT INTO audit_log (action, entity, uid, mtime) VALUES ('sync', 'farm', 'au', 1)"},
       "ok"},
      {"a new record", "", {"INSERT INTO zones (name, uid, mtime) VALUES ('Est', 'z1', 1)"}, kBackupFirst},
      {"a record after quiet rows", "",
       {"INSERT INTO sync_lock VALUES (1)", "UPDATE animals SET notes = 'x' WHERE uid = 'a1'"}, kBackupFirst},
      {"an audit row whose trigger changes a record",
       "CREATE TRIGGER t AFTER INSERT ON audit_log BEGIN UPDATE animals SET notes = 'x'; END;",
       {"INSERT INTO audit_log (action, entity) VALUES ('sync', 'farm')"}, kBackupFirst},
      {"a lock row whose trigger changes a record",
       "CREATE TRIGGER t AFTER INSERT ON sync_lock BEGIN DELETE FROM treatment_animals; END;",
       {"INSERT INTO sync_lock VALUES (1)"}, kBackupFirst},
      {"a lock row whose trigger changes nothing",
       "CREATE TRIGGER t AFTER INSERT ON sync_lock BEGIN DELETE FROM animals WHERE uid = 'none'; END;",
       {"INSERT INTO sync_lock VALUES (1)"}, "ok"},
      {"an audit row into a temporary view",
       "CREATE TEMP VIEW audit_log AS SELECT 1 AS action, 2 AS entity;"
       "CREATE TEMP TRIGGER t INSTEAD OF INSERT ON audit_log BEGIN UPDATE animals SET notes = 'x'; END;",
       {"INSERT INTO audit_log (action, entity) VALUES ('sync', 'farm')"}, kBackupFirst},
  };
  for (const auto& c : cases) {
    for (bool trial : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (trial ? ", trial" : ", backup due"));
      test::TempDir dir;
      DbHandle db = test::make_farm_db(dir / "farm.db");
      test::exec_sql(db.get(), seed + c.setup);
      std::vector<std::string> events;
      WriteGate gate([&]() -> Result<void> {
        events.push_back(sqlite3_txn_state(db.get(), "main") == SQLITE_TXN_WRITE ? "backup after a write" : "backup");
        return {};
      }, trial);
      StmtCache sql(db.get(), &gate);
      test::exec_sql(db.get(), "BEGIN");
      std::string outcome = "ok";
      for (const char* text : c.statements) {
        auto r = sql.run(text);
        if (!r) {
          outcome = r.error();
          break;
        }
      }
      test::exec_sql(db.get(), "ROLLBACK");
      if (trial) {
        EXPECT_EQ(outcome, c.trial);
        EXPECT_TRUE(events.empty());
      } else {
        EXPECT_EQ(outcome, "ok");
        EXPECT_EQ(events, std::vector<std::string>{"backup"});
      }
    }
  }
}

// Only the number 1 is this format, written 1 or 1.0: a number above it is a
// newer one, anything else (a text, 0, a fraction) no sync file; an absent member passes.
TEST_F(SyncImport, FormatVersionIsTheNumberOneOrAbsent) {
  const std::pair<json, const char*> cases[] = {
      {json(nullptr), "ok"}, {json(1), "ok"}, {json(1.0), "ok"}, {json(2), "UPDATE_APP"}, {json(2.5), "UPDATE_APP"},
      {json(1.5), "UPDATE_APP"}, {json("2"), "NOT_SYNC_FILE"}, {json("1"), "NOT_SYNC_FILE"}, {json(0), "NOT_SYNC_FILE"},
      {json(-3), "NOT_SYNC_FILE"}, {json(0.5), "NOT_SYNC_FILE"}, {json(true), "NOT_SYNC_FILE"},
      {json::array({1}), "NOT_SYNC_FILE"}};
  for (const auto& [v, expected] : cases) {
    json d = base_doc();
    if (v.is_null()) d.erase("formatVersion");
    else d["formatVersion"] = v;
    auto parsed = parse_sync_bytes(gz(d));
    EXPECT_EQ(parsed ? "ok" : parsed.error(), expected) << v.dump();
    auto read = read_sync_bytes(gz(d), DocumentPart::merge);
    EXPECT_EQ(read ? "ok" : read.error(), expected) << v.dump();
  }
  // Written as no double holds it: above any version, or below.
  const std::pair<const char*, const char*> written[] = {
      {"1e400", "UPDATE_APP"}, {"-1e400", "NOT_SYNC_FILE"}, {"1E0", "ok"}, {"10e-1", "ok"}};
  for (const auto& [text, expected] : written) {
    std::string doc = base_doc().dump();
    doc.replace(doc.find("\"formatVersion\":1"), 17, std::string("\"formatVersion\":") + text);
    for (auto part : {DocumentPart::head, DocumentPart::merge}) {
      auto read = read_sync_bytes(gz(doc), part);
      EXPECT_EQ(read ? "ok" : read.error(), expected) << text;
    }
  }
}

// The tree the tests read a file into is refused exactly where the reader
// that imports refuses it.
TEST_F(SyncImport, TheTestsReaderGivesTheImportsVerdict) {
  const std::string text = base_doc().dump();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string out = text;
    out.replace(out.find(from), from.size(), to);
    return gz(out);
  };
  const std::string cases[] = {
      gz(text),
      replaced("\"formatVersion\":1", "\"formatVersion\":1e999"),
      replaced("\"formatVersion\":1", "\"formatVersion\":-1e999"),
      replaced("\"schema\":10", "\"schema\":1e999"),
      replaced("\"schema\":10", "\"schema\":\"10\""),
      replaced("\"Sud\"", "1e999"),
  };
  for (const auto& bytes : cases) {
    auto imported = read_sync_bytes(bytes, DocumentPart::merge);
    auto tree = parse_sync_bytes(bytes);
    EXPECT_EQ(tree.has_value(), imported.has_value()) << (tree ? std::string("ok") : tree.error());
    if (!tree && !imported) {
      EXPECT_EQ(tree.error(), imported.error());
    }
  }
}

TEST_F(SyncImport, InflatedSizeAndDepthAreCapped) {
  // A "gzip bomb": a few kilobytes that inflate far past the cap.
  std::string bomb = gz(std::string(8 << 20, ' '));
  EXPECT_LT(bomb.size(), 20000u);
  SyncReadLimits small{.max_inflated = 1 << 20};
  EXPECT_EQ(parse_sync_bytes(bomb, small), std::unexpected(std::string("NOT_SYNC_FILE")));
  // Brackets inside strings are no nesting.
  EXPECT_TRUE(parse_json_bounded(R"({"a":"[[[[","b":[[1],{"c":[]}]})", {.max_depth = 4}));
  EXPECT_FALSE(parse_json_bounded(R"({"a":"[[[[","b":[[1],{"c":[]}]})", {.max_depth = 3}));
  EXPECT_TRUE(parse_sync_bytes(gz(base_doc()), SyncReadLimits{.max_inflated = 1 << 20, .max_depth = 5}));
  EXPECT_FALSE(parse_sync_bytes(gz(base_doc()), SyncReadLimits{.max_inflated = 1 << 20, .max_depth = 4}));
}

TEST_F(SyncImport, EveryReadBoundHoldsToTheByte) {
  const std::string text = base_doc().dump();
  const std::string file = gz(text);
  // A document of many tiny values: few bytes of text, much memory once parsed.
  json flood = base_doc();
  flood["x"] = json(std::vector<int>(100000, 0));
  const std::string flood_file = gz(flood.dump());
  struct Case {
    const char* label;
    const std::string& bytes;
    SyncReadLimits limits;
    bool ok;
  };
  const Case cases[] = {
      {"inflated size at the cap", file, {.max_inflated = text.size()}, true},
      {"inflated size one byte over", file, {.max_inflated = text.size() - 1}, false},
      {"tiny values within the tree budget", flood_file, {.max_tree_bytes = 8 << 20}, true},
      {"tiny values over the tree budget", flood_file, {.max_tree_bytes = 2 << 20}, false},
  };
  for (const auto& c : cases) {
    auto doc = parse_sync_bytes(c.bytes, c.limits);
    EXPECT_EQ(bool(doc), c.ok) << c.label;
    if (!c.ok) {
      EXPECT_EQ(test::error_of(doc), "NOT_SYNC_FILE") << c.label;
    }
  }
}

// A file is inflated as it is read, a block at a time: a member is whole, cut
// short or followed by more wherever the blocks end, and the file cap holds to
// the byte, also for a file that grows while it is read.
TEST_F(SyncImport, FilesReadInBlocksGiveTheSameDocumentWhereverTheBlocksEnd) {
  const std::string file = gz(base_doc());
  const std::size_t n = file.size();
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* label;
    std::string bytes;  // written to the file, unless `path` names another
    std::vector<std::size_t> blocks;
    std::size_t max_file;
    const char* result;  // "ok" or the error text
    std::filesystem::path path = {};
  };
  const std::vector<std::size_t> every = {1, 2, 9, 10, 11, n - 8, n - 7, n - 4, n - 1, n, n + 1, std::size_t{1} << 20};
  const Case cases[] = {
      {"whole", file, every, n, "ok"},
      {"one byte over the cap", file, {1, n, n + 1}, n - 1, "NOT_SYNC_FILE"},
      {"empty", "", {1, 4096}, n, "NOT_SYNC_FILE"},
      {"the header alone", file.substr(0, 10), {1, 10, 11}, n, "NOT_SYNC_FILE"},
      {"no last byte", file.substr(0, n - 1), {1, n - 8, n - 1, n}, n, "NOT_SYNC_FILE"},
      {"no trailer", file.substr(0, n - 8), {1, n - 8, n}, n, "NOT_SYNC_FILE"},
      {"a byte after the member", file + "x", every, n + 1, "NOT_SYNC_FILE"},
      {"a second member", file + file, {1, n - 1, n, n + 1, 2 * n}, 2 * n, "NOT_SYNC_FILE"},
      {"plain JSON", base_doc().dump(), {1, 7, 4096}, 4096, "NOT_SYNC_FILE"},
      {"a folder", "", {4096}, n, "Is a directory (os error 21)", dir.path()},
      {"a missing file", "", {4096}, n, "No such file or directory (os error 2)", dir / "missing"},
      {"a FIFO", "", {4096}, n, "NOT_SYNC_FILE", dir / "fifo"},
  };
  for (const auto& c : cases) {
    auto path = c.path.empty() ? dir / "in.morvasync" : c.path;
    if (c.path.empty()) test::write_file(path, c.bytes);
    for (std::size_t block : c.blocks) {
      auto doc = read_sync_file(path, DocumentPart::merge, {.max_file = c.max_file, .file_block = block});
      if (std::string_view(c.result) != "ok") {
        EXPECT_EQ(doc, std::unexpected(std::string(c.result))) << c.label << ", blocks of " << block;
        continue;
      }
      ASSERT_TRUE(doc) << c.label << ", blocks of " << block << ": " << doc.error();
      EXPECT_EQ(*doc->member("farmId"), kFarmId) << block;
      const DocTable* zones = doc->table("zones");
      ASSERT_TRUE(zones) << block;
      ASSERT_EQ(doc->rows(*zones).size(), 1u) << block;
      EXPECT_EQ(doc->rows(*zones)[0][1].text(), "z-new") << block;
    }
  }

  // Opened within the cap, then written to past it: refused once the reading passes the cap.
  test::write_file(dir / "grows.morvasync", file);
  auto blocks = SyncFileBlocks::open(dir / "grows.morvasync", {.max_file = n, .file_block = 16});
  ASSERT_TRUE(blocks) << blocks.error();
  std::ofstream(dir / "grows.morvasync", std::ios::binary | std::ios::app) << "more";
  std::size_t read = 0;
  Result<std::string_view> block;
  while ((block = blocks->next()) && !block->empty()) read += block->size();
  EXPECT_EQ(block, std::unexpected(std::string("NOT_SYNC_FILE")));
  EXPECT_LE(read, n);
}

// A sync file of `size` bytes of JSON text, nearly all of it one member that no
// reading keeps; its blocks are stored, not deflated, so the file is as large
// as its text. Written as it is made: the test never holds it.
void write_stored_sync_file(const std::filesystem::path& path, const std::string& head, std::size_t size) {
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 0, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::ofstream out(path, std::ios::binary);
  std::vector<char> buf(1 << 16);
  auto feed = [&](std::string_view part, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    z.avail_in = static_cast<uInt>(part.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf.data());
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      out.write(buf.data(), static_cast<std::streamsize>(buf.size() - z.avail_out));
    } while (z.avail_out == 0 || z.avail_in != 0);
  };
  feed(head + R"("unread":")", Z_NO_FLUSH);
  const std::string block(std::size_t{1} << 20, 'x');
  for (std::size_t done = head.size(); done < size; done += block.size()) feed(block, Z_NO_FLUSH);
  feed(R"("})", Z_FINISH);
  deflateEnd(&z);
}

// A gzip member of `head`, then `unit` `count` times, then `tail`, deflated as
// it is made: the text itself is never held whole.
std::string gz_repeated(const std::string& head, const std::string& unit, std::size_t count, const std::string& tail) {
  return support::gzip_pattern(head, unit, head.size() + count * unit.size() + tail.size(), tail);
}

// Small files whose texts or entries no farm can hold: each import keeps only
// what the program lets a farmer write (texts cut at their column's cap, on a
// character boundary; a tombstone repeated held once), within twice what it
// keeps and 100 MiB; measured in a child process, the stored lengths after.
TEST(SyncFileMemory, HostileFilesKeepOnlyWhatAFarmCanHold) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are counted in the peak";
#endif
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string head = std::string(R"({"format":"morva-farm-sync","formatVersion":1,"schema":10,"farmId":")") + kFarmId +
                           R"(","farmName":"Sud",)";
  const std::string zone = R"("tables":{"zones":{"cols":["name","uid","mtime"],"rows":[[")";
  struct Case {
    const char* name;
    std::string bytes;
    const char* stored_sql;  // what the farm holds afterwards
    const char* stored;
    std::size_t kept;        // the bytes of text kept
  };
  const Case cases[] = {
      {"one zone whose name is 200 MB", gz_repeated(head + zone, "x", 200'000'000, R"(","z1",5]]}}})"),
       "SELECT length(name) || ' ' || substr(name, 1, 3) FROM zones", "80 xxx", 80},
      {"40 million identical tombstones",
       gz_repeated(head + R"("tombstones":[["zones","z9",5])", R"(,["zones","z9",5])", 40'000'000, "]}"),
       "SELECT COUNT(*) || ' ' || group_concat(uid) FROM sync_tombstones", "1 z9", 64},
      {"the setting notes of 200 MB",
       gz_repeated(head + R"("settings":[["notes",")", "n", 200'000'000, R"(",5]]})"),
       "SELECT length(value) FROM settings WHERE key = 'notes'", "1048576", kMiB},
      {"a zone name of 20,971,520 characters of two bytes", gz_repeated(head + zone, "\u00e9", 20'971'520, R"(","z1",5]]}}})"),
       "SELECT length(name) || ' ' || length(CAST(name AS BLOB)) FROM zones", "80 160", 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The farm of the file, with one animal: the import merges, it does not adopt.
    {
      DbHandle db = test::make_farm_db(dir / "farm.db");
      test::exec_sql(db.get(), std::string("INSERT INTO settings (key, value) VALUES ('syncFarmId', '") + kFarmId + "');"
                               "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2024-01-01');");
    }
    measure::ChildRun run = measure::in_child([&]() -> std::string {
      auto doc = read_sync_bytes(c.bytes, DocumentPart::merge);
      if (!doc) return doc.error();
      auto db = open_farm_db(dir / "farm.db");
      if (!db) return db.error();
      auto summary = apply_sync_document(db->get(), *doc, false);
      return summary ? "imported" : summary.error();
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.answer, "imported");
    EXPECT_LE(run.added(), 2 * c.kept + 100 * kMiB) << run.added() / kMiB << " MiB";
    EXPECT_EQ(test::query_text(dir / "farm.db", c.stored_sql), c.stored);
    EXPECT_EQ(test::query_text(dir / "farm.db", "PRAGMA integrity_check"), "ok");
  }
}

// Values outside the columns the merge caps, and arrays or objects where a text
// is expected, are bounded by the reader as it reads them: the head's to a farm
// name's length, an item's to its column's cap, an array or object to that many
// characters of its JSON text. A farm identity is 24 lower-case hexadecimal
// characters, in a file and in a site copy alike. Peek and import give one
// verdict; each run, measured in a child process, keeps within twice what it
// keeps and 100 MiB; the stored lengths after.
TEST(SyncFileMemory, EveryValueIsBoundedWhereverItStands) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are counted in the peak";
#endif
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr std::size_t kHuge = 200 * kMiB;
  const std::string format = R"({"format":"morva-farm-sync","formatVersion":1,"schema":10,)";
  const std::string head = format + R"("farmId":")" + kFarmId + R"(","farmName":"Sud",)";
  const std::string ours = std::string("INSERT INTO settings (key, value) VALUES ('syncFarmId', '") + kFarmId + "');"
                           "INSERT INTO animals (code, sex, origin, entry_date, uid) VALUES ('S-0001', 'F', 'initial', '2024-01-01', 'a1');";
  const std::string animal = R"("tables":{"animals":{"cols":["code","sex","origin","entry_date","notes","uid","mtime"],)"
                             R"("rows":[["S-0002","F","initial","2024-01-01",)";
  // A site copy: a farm whose identity is 50 MiB, gzipped as the site keeps it.
  std::string site_copy;
  {
    test::TempDir dir;
    test::make_farm_file(dir / "site.db");
    // Written by an engine with its own limits: a farm connection makes no value this long.
    auto db = open_db((dir / "site.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(exec_script(db->get(), "INSERT INTO settings (key, value) VALUES ('syncFarmId', replace(hex(zeroblob(26214400)), '0', 'a'));"
                                       "PRAGMA journal_mode = DELETE; VACUUM;"));  // as a serialized image is, without free pages
    db->reset();
    site_copy = *gzip_bytes(*read_file(dir / "site.db"));
  }
  struct Case {
    const char* name;
    std::string seed;   // the farm's rows before
    std::string bytes;  // the sync file, or the site's copy
    bool site;          // merged as the site's copy, its sync file then imported back
    const char* verdicts;
    const char* stored_sql;
    const char* stored;
    std::size_t kept;  // the bytes of content kept
  };
  const Case cases[] = {
      {"a farmId of 200 MiB, into a farm with no animals", "",
       gz_repeated(format + R"("farmId":")", "a", kHuge, R"(","farmName":"Sud"})"), false,
       "NOT_SYNC_FILE / NOT_SYNC_FILE", "SELECT COUNT(*) FROM settings WHERE key = 'syncFarmId'", "0", 0},
      {"the setting nest as an array of a text of 200 MiB", ours,
       gz_repeated(head + R"("settings":[["nest",[")", "n", kHuge, R"("],5]]})"), false, "ok / ok",
       "SELECT length(value) || ' ' || substr(value, 1, 3) FROM settings WHERE key = 'nest'", "1048576 [\"n", kMiB},
      {"an animal's notes as an array of a text of 200 MiB", ours,
       gz_repeated(head + animal + R"([")", "x", kHuge, R"("],"a2",5]]}}})"), false, "ok / ok",
       "SELECT length(notes) || ' ' || substr(notes, 1, 3) FROM animals WHERE uid = 'a2'", "1048576 [\"x", kMiB},
      {"an animal's notes as an object of 20 MiB of small members", ours,
       gz_repeated(head + animal + R"({"m":[)", R"({"k":[1,"v"]},)", 20 * kMiB / 14, R"(0]},"a2",5]]}}})"), false, "ok / ok",
       "SELECT length(notes) || ' ' || substr(notes, 1, 13) FROM animals WHERE uid = 'a2'", "1048576 {\"m\":[{\"k\":[1", kMiB},
      {"the header member animals as a text of 200 MiB", ours,
       gz_repeated(head + R"("animals":")", "9", kHuge, R"("})"), false, "ok / ok",
       "SELECT COUNT(*) FROM audit_log", "1", 0},
      {"a site copy whose syncFarmId is 50 MiB, into a farm with no animals", "", site_copy, true,
       "SITE_COPY_DAMAGED / -", "SELECT length(value) FROM settings WHERE key = 'syncFarmId'", "24", 50 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    measure::ChildRun run = measure::in_child([&]() -> std::string {
      test::FarmFolder farm(c.seed);
      auto verdict = [](const Reply& r) { return r.kind == Reply::Kind::error ? r.body : std::string("ok"); };
      Request import = test::raw_request("sync_import_bytes", "");
      import.headers["x-force"] = "1";
      std::string first;
      if (c.site) {
        Reply merged = handle_request(test::raw_request("sync_merge_site_copy", c.bytes), *farm.state);
        first = verdict(merged);
        if (merged.kind != Reply::Kind::bytes) {
          first += " / -";
        } else {
          // The sync file back, after the reply's head line and the gzipped image.
          const auto line = merged.body.find('\n');
          const auto image = json::parse(merged.body.substr(0, line))["imageGzip"].get<std::size_t>();
          import.raw = merged.body.substr(line + 1 + image);
          first += " / " + verdict(handle_request(import, *farm.state));
        }
      } else {
        test::write_file(farm.dir / "in.morvasync", c.bytes);
        first = verdict(handle_request(test::json_request("sync_peek", json{{"path", (farm.dir / "in.morvasync").string()}}.dump()),
                                       *farm.state));
        import.raw = c.bytes;
        first += " / " + verdict(handle_request(import, *farm.state));
      }
      return first + "\n" + test::query_open(*farm.state, c.stored_sql);
    });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.answer, std::string(c.verdicts) + "\n" + c.stored);
    EXPECT_LE(run.added(), 2 * c.kept + 100 * kMiB) << run.added() / kMiB << " MiB in " << run.seconds << " s";
  }
}

// A peek or an import of a file much larger than what either keeps holds a
// window of the file, never the whole of it; measured in a child process.
// The deletions a farm records are asked of it, never all held: a one-animal
// import into a farm of half a million of them holds about what it holds in a
// clean farm (holding them would take some 50 MiB more), and still honours
// them. Each import runs on its own connection, in a child process.
TEST(SyncFileMemory, AnImportHoldsNoneOfTheFarmsDeletions) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are counted in the peak";
#endif
  test::TempDir dir;
  const std::string id = "cccccccccccccccccccccccc";
  const std::string seed = "INSERT INTO settings (key, value) VALUES ('syncFarmId', '" + id + "');";
  test::make_farm_file(dir / "clean.db", seed);
  test::make_farm_file(dir / "deletions.db", seed + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 500000) "
                                                   "INSERT INTO sync_tombstones (tbl, uid, mtime) "
                                                   "SELECT 'animals', lower(hex(randomblob(16))), i FROM n;"
                                                   "INSERT INTO sync_tombstones VALUES ('animals', 'gone', 1);");
  const json doc = {{"format", "morva-farm-sync"}, {"formatVersion", 1}, {"schema", 10}, {"farmId", id}, {"animals", 2},
                    {"tables", {{"animals", {{"cols", {"code", "sex", "origin", "entry_date", "uid", "mtime"}},
                                             {"rows", {{"S-0001", "F", "initial", "2024-01-01", "new", 5},
                                                       {"S-0002", "F", "initial", "2024-01-01", "gone", 5}}}}}}}};
  const std::string bytes = *gzip_bytes(doc.dump());
  auto import = [&](const char* file) {
    return measure::in_child([&]() -> std::string {
      auto db = open_db((dir / file).string(), SQLITE_OPEN_READWRITE);
      if (!db) return db.error();
      auto read = read_sync_bytes(bytes, DocumentPart::merge);
      if (!read) return read.error();
      auto summary = apply_sync_document(db->get(), *read, false);
      if (!summary) return summary.error();
      return std::to_string(summary->added) + " " + test::query(db->get(), "SELECT code FROM animals ORDER BY code").dump();
    });
  };
  const measure::ChildRun clean = import("clean.db");
  const measure::ChildRun deletions = import("deletions.db");
  ASSERT_TRUE(clean.ended && deletions.ended);
  EXPECT_EQ(clean.answer, R"(2 [{"code":"S-0001"},{"code":"S-0002"}])");
  // The animal deleted here stays deleted.
  EXPECT_EQ(deletions.answer, R"(1 [{"code":"S-0001"}])");
  EXPECT_LT(deletions.added(), clean.added() + (std::size_t{16} << 20))
      << "clean farm " << (clean.added() >> 20) << " MiB, with the deletions " << (deletions.added() >> 20) << " MiB";
}

TEST(SyncFileMemory, PeekAndImportOfALargeFileHoldAWindowOfIt) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are counted in the peak";
#endif
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  test::TempDir dir;
  const auto file = dir / "large.morvasync";
  write_stored_sync_file(file, std::string(R"({"format":"morva-farm-sync","formatVersion":1,"schema":10,)") +
                                   R"("farmId":")" + kFarmId + R"(","farmName":"Grande","tables":{},)",
                         64 * kMiB);
  ASSERT_GT(std::filesystem::file_size(file), 64 * kMiB);
  struct Case {
    const char* command;
    json args;
    const char* reply;
  };
  const Case cases[] = {
      {"sync_peek", {{"path", file.string()}},
       R"({"animals":null,"device":null,"empty":true,"exportedAt":null,"farmName":"Grande","otherFarm":false,"sameFarm":false})"},
      {"sync_import", {{"path", file.string()}, {"force", false}},
       R"({"added":0,"updated":0,"deleted":0,"recorded":0,"renamed":[],"farmName":"Grande","device":"","exportedAt":""})"},
  };
  for (const auto& c : cases) {
    measure::ChildRun run = measure::in_child([&]() -> std::string {
      test::FarmFolder farm;
      return handle_request(test::json_request(c.command, c.args.dump()), *farm.state).body;
    });
    ASSERT_TRUE(run.ended) << c.command;
    EXPECT_EQ(run.answer, c.reply) << c.command;
    EXPECT_LE(run.added(), 24 * kMiB) << c.command << ": " << run.added() / kMiB << " MiB";
  }
}

TEST_F(SyncImport, PeekDescribesTheFileAndTheFarm) {
  Reply same = peek(gz(base_doc()));
  EXPECT_EQ(same, Reply::json_text(R"({"animals":1,"device":"web","empty":false,"exportedAt":"2025-01-02 03:04",)"
                                   R"("farmName":"Autre","otherFarm":false,"sameFarm":true})"));
  json other = base_doc();
  other["farmId"] = "bbbbbbbbbbbbbbbbbbbbbbbb";
  other.erase("device");
  EXPECT_EQ(json::parse(peek(gz(other)).body)["otherFarm"], true);
  EXPECT_TRUE(json::parse(peek(gz(other)).body)["device"].is_null());
  EXPECT_EQ(json::parse(peek(gz(other)).body)["sameFarm"], false);
}

// A farm whose file holds a trigger that never ends on its lock row (a row left
// there too) answers TOO_LONG by the bound, clean-up included, and the next command works.
TEST_F(SyncImport, AnEndlessTriggerOnTheLockRowStopsAtTheBound) {
  farm_.exec("INSERT INTO sync_lock VALUES (1);"
             "CREATE TRIGGER endless AFTER DELETE ON sync_lock BEGIN SELECT COUNT(*) FROM "
             "(WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r); END");
  const std::string before = test::dump_text(test::canonical_dump(farm_.db()));
  {
    const test::LoweredTimeLimit limit(std::chrono::milliseconds(200));
    EXPECT_EQ(call(test::raw_request("sync_import_bytes", gz(base_doc()))), Reply::error("TOO_LONG"));
  }
  EXPECT_EQ(test::dump_text(test::canonical_dump(farm_.db())), before);
  Reply next = farm_.call("db_execute", {{"sql", "INSERT INTO zones (name, uid, mtime) VALUES ('Est', 'z9', 1)"},
                                         {"params", json::array()}});
  EXPECT_EQ(next.kind, Reply::Kind::json) << next.body;
}

// The import's checks read the farm's own tables: temporary objects of the same
// name on the connection change neither whose farm it is nor whether it is empty.
TEST_F(SyncImport, TemporaryObjectsOfTheSameNameDecideNothing) {
  json other = base_doc();
  other["farmId"] = "bbbbbbbbbbbbbbbbbbbbbbbb";
  const char* objects[] = {
      "CREATE TEMP VIEW animals AS SELECT 1 AS id WHERE 0",
      "CREATE TEMP VIEW settings AS SELECT 'syncFarmId' AS key, 'bbbbbbbbbbbbbbbbbbbbbbbb' AS value",
  };
  const std::string before = test::dump_text(test::canonical_dump(farm_.db()));
  for (const char* object : objects) {
    farm_.exec(object);
    EXPECT_EQ(call(test::raw_request("sync_import_bytes", gz(other))), Reply::error("OTHER_FARM")) << object;
    Reply peeked = peek(gz(other));
    ASSERT_EQ(peeked.kind, Reply::Kind::json) << peeked.body;
    EXPECT_EQ(json::parse(peeked.body)["otherFarm"], true) << object;
    EXPECT_EQ(json::parse(peeked.body)["empty"], false) << object;
    farm_.exec(std::string("DROP VIEW temp.") + (std::string_view(object).find("animals") != std::string_view::npos ? "animals" : "settings"));
    EXPECT_EQ(test::dump_text(test::canonical_dump(farm_.db())), before) << object;
  }
}

TEST_F(SyncImport, OtherFarmNeedsForceAndKeepsItsIdentity) {
  json other = base_doc();
  other["farmId"] = "bbbbbbbbbbbbbbbbbbbbbbbb";
  EXPECT_EQ(call(test::raw_request("sync_import_bytes", gz(other))), Reply::error("OTHER_FARM"));
  Request forced = test::raw_request("sync_import_bytes", gz(other));
  forced.headers["x-force"] = "0";
  Reply r = call(forced);
  ASSERT_EQ(r.kind, Reply::Kind::json) << r.body;
  EXPECT_EQ(r.body, R"({"added":1,"updated":0,"deleted":0,"recorded":0,"renamed":[],"farmName":"Autre","device":"web",)"
                    R"("exportedAt":"2025-01-02 03:04"})");
  EXPECT_EQ(test::query(farm_.db(), "SELECT value FROM settings WHERE key = 'syncFarmId'")[0]["value"], kFarmId);
}

// Texts of the head that travel on (peek, summary, audit row) are cut to a farm
// name's 80 characters at a character boundary, whatever the file holds.
TEST_F(SyncImport, HeadTextsAreCutToAFarmNameAsTheyAreRead) {
  auto repeat = [](std::string_view unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  json d = base_doc();
  d["farmName"] = repeat("é", 200000);
  d["device"] = std::string(std::size_t{4} << 20, 'd');
  d["exportedAt"] = "2025" + repeat("✓", 1000);
  const std::string bytes = gz(d);
  // A farm that already holds an oversized audit row keeps importing.
  farm_.exec("INSERT INTO audit_log (action, entity, details) VALUES ('sync', 'farm', '" + std::string(2 << 20, 'x') + "')");

  const json cut = {{"farmName", repeat("é", 80)}, {"device", std::string(80, 'd')}, {"exportedAt", "2025" + repeat("✓", 76)}};
  json peeked = json::parse(peek(bytes).body);
  json summary = json::parse(import(bytes, false).body);
  for (const char* key : {"farmName", "device", "exportedAt"}) {
    EXPECT_EQ(peeked[key], cut[key]) << key;
    EXPECT_EQ(summary[key], cut[key]) << key;
  }
  json details = json::parse(test::query(farm_.db(), "SELECT details FROM audit_log ORDER BY id DESC LIMIT 1")[0]["details"]
                                 .get<std::string>());
  EXPECT_EQ(details["from"], cut["device"]);
  EXPECT_EQ(details["exportedAt"], cut["exportedAt"]);
}

TEST_F(SyncImport, FarmWithoutIdentityTakesAnyFileAndStaysWithout) {
  farm_.exec("DELETE FROM settings WHERE key = 'syncFarmId'");
  json other = base_doc();
  other["farmId"] = "cccccccccccccccccccccccc";
  EXPECT_EQ(import(gz(other), false).kind, Reply::Kind::json);
  EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM settings WHERE key = 'syncFarmId'"), 0);
}

TEST_F(SyncImport, SecondImportOfTheSameFileChangesNothingButAddsAnAuditRow) {
  std::string bytes = gz(base_doc());
  Reply first = import(bytes, false);
  ASSERT_EQ(first.kind, Reply::Kind::json) << first.body;
  EXPECT_EQ(json::parse(first.body)["added"], 1);
  json after_first = test::canonical_dump(farm_.db(), true);
  Reply second = import(bytes, false);
  EXPECT_EQ(second.body, R"({"added":0,"updated":0,"deleted":0,"recorded":0,"renamed":[],"farmName":"Autre","device":"web",)"
                         R"("exportedAt":"2025-01-02 03:04"})");
  auto audit = test::query(farm_.db(), "SELECT action, entity, entity_id, details FROM audit_log ORDER BY id");
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_EQ(audit[1]["details"], R"({"added":0,"deleted":0,"exportedAt":"2025-01-02 03:04","from":"web","renamed":[],"updated":0})");
  EXPECT_EQ(audit[0]["details"], R"({"added":1,"deleted":0,"exportedAt":"2025-01-02 03:04","from":"web","renamed":[],"updated":0})");
  EXPECT_EQ(test::count(farm_.db(), "PRAGMA temp_store"), 0) << "the import's journal setting is undone";
  json after_second = test::canonical_dump(farm_.db(), true);
  after_first["tables"].erase("audit_log");
  after_second["tables"].erase("audit_log");
  EXPECT_EQ(after_second, after_first);
}

// A farm that holds two animals and no identity yet takes another farm's file
// of 16,000: only the two incoming codes that clash are renamed, to codes that
// neither the farm nor the file uses; every other code arrives as it is.
TEST(SyncImportRenames, OnlyTheIncomingCodesThatClashAreRenamedAboveBothFarms) {
  test::FarmFolder farm("INSERT INTO animals (code, sex, origin, entry_date) VALUES "
                        "('S-0001', 'F', 'initial', '2024-01-01'), ('S-0002', 'M', 'initial', '2024-01-01');");
  constexpr int kAnimals = 16000;
  json rows = json::array();
  for (int i = 1; i <= kAnimals; ++i) {
    char code[16], uid[40];
    std::snprintf(code, sizeof code, "S-%04d", i);
    std::snprintf(uid, sizeof uid, "%032x", i);
    rows.push_back({code, "F", "initial", "2020-01-01", uid, 5});
  }
  json doc = {{"format", "morva-farm-sync"}, {"formatVersion", 1}, {"schema", 10}, {"farmId", std::string(24, 'b')},
              {"farmName", "Grande"}, {"device", "linux"}, {"exportedAt", "2025-01-02 03:04"},
              {"tables", {{"animals", {{"cols", {"code", "sex", "origin", "entry_date", "uid", "mtime"}}, {"rows", rows}}}}}};
  Request r = test::raw_request("sync_import_bytes", *gzip_bytes(doc.dump()));
  Reply reply = handle_request(r, *farm.state);
  ASSERT_EQ(reply.kind, Reply::Kind::json) << reply.body;
  json summary = json::parse(reply.body);
  EXPECT_EQ(summary["added"], kAnimals);
  EXPECT_EQ(summary["renamed"], json::array({"S-0001 \u2192 S-16001", "S-0002 \u2192 S-16002"}));
  // The file's S-0001 and S-0002 took the new codes; the farm's own keep theirs.
  EXPECT_EQ(test::query_open(*farm.state, "SELECT group_concat(code, ' ') FROM (SELECT code FROM animals WHERE uid IN "
                                          "(printf('%032x', 1), printf('%032x', 2), printf('%032x', 3)) ORDER BY uid)"),
            "S-16001 S-16002 S-0003");
  EXPECT_EQ(test::count(farm.db(), "SELECT COUNT(DISTINCT code) FROM animals"), kAnimals + 2);
  EXPECT_EQ(test::query_open(*farm.state, "SELECT group_concat(code, ' ') FROM (SELECT code FROM animals "
                                          "WHERE code IN ('S-0003', 'S-8000', 'S-16000', 'S-16001', 'S-16002', 'S-16003') ORDER BY code)"),
            "S-0003 S-16000 S-16001 S-16002 S-8000");
  EXPECT_EQ(test::check_farm(farm.db()), "ok");
}

// An unchanged row costs no statement of its own: its table is read in one
// pass, and the uids its references name are read once for the whole import,
// not once for each row that names them.
TEST_F(SyncImport, UnchangedRowsDoNotLookUpTheirReferencesAgain) {
  json doc = base_doc();
  json rows = json::array();
  // Uids in byte order unlike their letters' (upper case, accents) and in no order at all.
  const char* heads[] = {"b", "B", "\xc3\xa9", "e", "\x7f"};
  for (int i = 0; i < 30; ++i)
    rows.push_back({std::string("S-").append(std::to_string(100 + i)), "F", "initial", "2024-01-01", "z-new",
                    std::string(heads[(i * 7) % 5]).append(std::to_string(29 - i)), 20});
  doc["tables"]["animals"] = {{"cols", {"code", "sex", "origin", "entry_date", "zone_id", "uid", "mtime"}}, {"rows", rows}};
  std::string bytes = gz(doc);
  Reply first = import(bytes, false);
  ASSERT_EQ(first.kind, Reply::Kind::json) << first.body;
  ASSERT_EQ(json::parse(first.body)["added"], 31);

  std::vector<std::string> run;
  sqlite3_trace_v2(
      farm_.db(), SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* stmt, void*) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
      },
      &run);
  Reply second = import(bytes, false);
  sqlite3_trace_v2(farm_.db(), 0, nullptr, nullptr);
  ASSERT_EQ(second.kind, Reply::Kind::json) << second.body;
  EXPECT_EQ(json::parse(second.body)["updated"], 0);
  // Statements naming `table` between `before` and `after`, its name quoted or not.
  auto counted = [&](std::string_view before, std::string_view table, std::string_view after) {
    const std::string bare = std::string(before) + std::string(table) + std::string(after);
    const std::string quoted = std::string(before) + '"' + std::string(table) + '"' + std::string(after);
    return std::ranges::count_if(run, [&](const std::string& s) {
      return s.find(bare) != std::string::npos || s.find(quoted) != std::string::npos;
    });
  };
  EXPECT_GT(counted("FROM ", "animals", ""), 0) << "the trace sees the import's statements";
  EXPECT_EQ(counted("FROM ", "animals", " WHERE uid"), 0) << "one pass over the table, no lookup a row";
  EXPECT_LE(counted("FROM ", "zones", " WHERE id"), 1);
  EXPECT_EQ(counted("UPDATE ", "animals", ""), 0);
  EXPECT_EQ(counted("INSERT INTO ", "animals", ""), 0);
}

TEST_F(SyncImport, ArgumentsAndBodiesAreChecked) {
  EXPECT_EQ(call(test::json_request("sync_import", R"({"path":"x"})")),
            Reply::error("invalid args `force` for command `sync_import`: command sync_import missing required key force"));
  EXPECT_EQ(call(test::json_request("sync_import", R"({"path":"x","force":"yes"})")),
            Reply::error("invalid args `force` for command `sync_import`: invalid type: string \"yes\", expected a boolean"));
  EXPECT_EQ(call(test::json_request("sync_import_bytes", R"({"bytes":[1,2]})")), Reply::error("NOT_SYNC_FILE"));
  EXPECT_EQ(call(test::json_request("sync_peek", json{{"path", (farm_.dir / "none").string()}}.dump())),
            Reply::error("No such file or directory (os error 2)"));
}

TEST(SyncImportNoFarm, PeekAnswersAndImportRefuses) {
  test::TempDir dir;
  AppState state(dir.path());
  json doc = {{"format", "morva-farm-sync"}, {"farmId", kFarmId}, {"farmName", "X"}, {"animals", 3}};
  test::write_file(dir / "f", *gzip_bytes(doc.dump()));
  std::string args = json{{"path", (dir / "f").string()}, {"force", false}}.dump();
  EXPECT_EQ(handle_request(test::json_request("sync_peek", args), state),
            Reply::json_text(R"({"animals":3,"device":null,"empty":true,"exportedAt":null,"farmName":"X",)"
                             R"("otherFarm":false,"sameFarm":false})"));
  EXPECT_EQ(handle_request(test::json_request("sync_import", args), state), Reply::error("no farm open"));
}

// Failures inside the transaction: the farm is as before and the next command works.
TEST_F(SyncImport, FailureInTheLastTableRollsEverythingBack) {
  json d = base_doc();
  d["tables"]["audit_log"] = {{"cols", {"action", "entity", "uid", "mtime"}}, {"rows", {{nullptr, "x", "al-1", 5}}}};
  d["settings"] = {{"lang", "fr", 99999}};
  d["tombstones"] = {{"animals", "a1", 5}};
  farm_.exec("INSERT INTO sync_lock VALUES (7)");  // a stale lock row must not survive either
  json before = test::canonical_dump(farm_.db());
  EXPECT_EQ(call(test::raw_request("sync_import_bytes", gz(d))), Reply::error("NOT_SYNC_FILE"));
  EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM sync_lock"), 0);
  EXPECT_EQ(test::count(farm_.db(), "PRAGMA temp_store"), 0);
  farm_.exec("INSERT INTO sync_lock VALUES (7)");
  EXPECT_EQ(test::canonical_dump(farm_.db()), before);
  farm_.exec("DELETE FROM sync_lock");
  EXPECT_EQ(test::check_farm(farm_.db()), "ok");
  Reply next = call(test::json_request("db_select", R"({"sql":"SELECT COUNT(*) AS n FROM zones","params":[]})"));
  EXPECT_EQ(next, Reply::json_text(R"([{"n":0}])"));
}

TEST_F(SyncImport, CommitRefusedByForeignKeysRollsEverythingBack) {
  // A row that the repair cannot delete keeps a broken reference until COMMIT.
  farm_.exec("CREATE TABLE pin (id INTEGER PRIMARY KEY, zone_id INTEGER NOT NULL REFERENCES zones(id));"
             "CREATE TRIGGER pin_keep BEFORE DELETE ON pin BEGIN SELECT RAISE(IGNORE); END;"
             "INSERT INTO zones (id, name, uid, mtime) VALUES (1, 'Nord', 'z-old', 1);"
             "INSERT INTO pin (zone_id) VALUES (1);");
  json d = base_doc();
  d["tombstones"] = {{"zones", "z-old", 5}};
  json before = test::canonical_dump(farm_.db());
  EXPECT_EQ(call(test::raw_request("sync_import_bytes", gz(d))), Reply::error("FOREIGN KEY constraint failed"));
  EXPECT_EQ(test::canonical_dump(farm_.db()), before);
  EXPECT_EQ(test::count(farm_.db(), "SELECT COUNT(*) FROM sync_lock"), 0);
  EXPECT_TRUE(sqlite3_get_autocommit(farm_.db()));
  EXPECT_EQ(test::check_farm(farm_.db()), "ok");
  farm_.exec("DROP TRIGGER pin_keep; DROP TABLE pin;");
  EXPECT_EQ(call(test::raw_request("sync_import_bytes", gz(d))).kind, Reply::Kind::json);
}

}  // namespace
}  // namespace harvel
