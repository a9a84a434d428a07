// A change started on one farm and sent after the user opened another: every
// writing command that names the farm it was started for is refused with
// FARM_CHANGED, and the farm now open stays as it was, backups included.
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "backup/create_backup.h"
#include "farm_fixture.h"
#include "sync/gzip.h"

namespace harvel {
namespace {

using nlohmann::json;

// Farm 1 lives in a_ and supplies the sync bytes; farm 2 is then added and opened, so an expected
// id of 1 is stale and 2 is right. Both farms hold an animal with code S-0001, but with different
// uid and sex, so a write that reaches farm 2 from farm 1's data shows up in its rows.
class ExpectedFarm : public ::testing::Test {
 protected:
  void SetUp() override {
    a_.exec("INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) "
            "VALUES ('S-0001', 'F', 'initial', '2024-01-01', 'a1', 10);");
    // The export has to come before farm 2 is opened: it reads the farm now open, and expectFarm 1
    // only matches while that is farm 1.
    auto bytes = handle_request(test::json_request("sync_export_bytes", R"({"expectFarm":1})"), state());
    ASSERT_EQ(bytes.kind, Reply::Kind::bytes) << bytes.body;
    farm_a_bytes_ = bytes.body;
    test::write_file(a_.dir / "a.morvasync", farm_a_bytes_);
    auto b = add_farm(state(), "B");
    ASSERT_TRUE(b) << b.error();
    // The file name farm-2.db and the id 2 used from here on rest on this id.
    ASSERT_EQ(*b, 2u);
    test::make_farm_file(a_.dir / "farm-2.db",
                         "INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) "
                         "VALUES ('S-0001', 'M', 'initial', '2023-05-05', 'b1', 10);");
    ASSERT_EQ(test::call(state(), "open_farm", {{"id", 2}}).kind, Reply::Kind::json);
    // Switching farms writes a close backup and a daily one, so the folder is emptied to let the
    // tests count from a known start. It is created again because the tests walk it with
    // directory_iterator, which throws on a missing folder.
    std::filesystem::remove_all(state().backup_dir);
    std::filesystem::create_directory(state().backup_dir);
  }

  AppState& state() { return *a_.state; }

  // Farm B's rows as one text, to compare before and after.
  std::string farm_b_rows() {
    // The text starts as "b1:S-0001:M|", followed by the two row counts. It needs at least one
    // animal: group_concat over no rows is NULL, and NULL joined to anything makes the whole text
    // NULL.
    return test::query_open(state(),
                            "SELECT (SELECT group_concat(uid || ':' || code || ':' || sex, ',') FROM animals) || '|' || "
                            "(SELECT COUNT(*) FROM settings) || '|' || (SELECT COUNT(*) FROM audit_log)");
  }

  // Assigns the whole header map, so a request carries exactly the headers given here and a case
  // that leaves out x-expect-farm really has none.
  Request raw(std::string name, std::string bytes, std::map<std::string, std::string, std::less<>> headers) {
    Request r = test::raw_request(std::move(name), std::move(bytes));
    r.headers = std::move(headers);
    return r;
  }

  test::FarmFolder a_;
  std::string farm_a_bytes_;
};

TEST_F(ExpectedFarm, WritesStartedOnAnotherFarmAreRefusedAndChangeNothing) {
  std::string before = farm_b_rows();
  // Gives restore_backup a real, listed path, so its refusal below can come only from the farm id.
  // The file count is taken after this step and therefore includes this backup.
  auto backup = create_backup(state(), "manual");
  ASSERT_TRUE(backup) << backup.error();
  std::string listed = json::parse(test::call(state(), "list_backups").body)[0]["path"];
  std::size_t backups_before = std::distance(std::filesystem::directory_iterator(state().backup_dir), {});
  std::string insert = "INSERT INTO zones (name, uid, mtime) VALUES ('Nord', 'z9', 5)";

  struct Case {
    const char* name;
    Request request;
  };
  // Commands with a JSON body carry the id as expectFarm; the raw byte import carries it in the
  // x-expect-farm header. Both imports also ask for force, which shows that force does not lift
  // the farm check.
  std::vector<Case> cases = {
      {"db_execute", test::json_request("db_execute", json{{"sql", insert}, {"params", json::array()}, {"expectFarm", 1}}.dump())},
      {"db_batch", test::json_request("db_batch", json{{"stmts", {{{"sql", insert}, {"params", json::array()}}}}, {"expectFarm", 1}}.dump())},
      {"sync_export_bytes", test::json_request("sync_export_bytes", R"({"expectFarm":1})")},
      {"sync_import_bytes", raw("sync_import_bytes", farm_a_bytes_, {{"x-force", "1"}, {"x-expect-farm", "1"}})},
      {"sync_import", test::json_request("sync_import", json{{"path", (a_.dir / "a.morvasync").string()}, {"force", true}, {"expectFarm", 1}}.dump())},
      {"restore_backup", test::json_request("restore_backup", json{{"path", listed}, {"expectFarm", 1}}.dump())},
  };
  // Rows and backup count are compared after each command, not once at the end, so a failure names
  // the command that wrote.
  for (auto& c : cases) {
    EXPECT_EQ(handle_request(c.request, state()), Reply::error("FARM_CHANGED")) << c.name;
    EXPECT_EQ(farm_b_rows(), before) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(state().backup_dir), {}),
              static_cast<std::ptrdiff_t>(backups_before))
        << c.name << ": no backup taken or pruned";
  }

  // With no farm open the same requests are refused too.
  ASSERT_EQ(test::call(state(), "close_farm").kind, Reply::Kind::json);
  for (auto& c : cases) EXPECT_EQ(handle_request(c.request, state()), Reply::error("FARM_CHANGED")) << c.name;
}

TEST_F(ExpectedFarm, TheFarmOpenIsAcceptedAndNoIdChecksNothing) {
  std::string insert = "INSERT INTO zones (name, uid, mtime) VALUES ('Nord', 'z9', 5)";
  // Tests only for the absence of an error, because an accepted export answers with bytes while
  // other commands answer with JSON.
  auto ok = [&](const Request& r) { return handle_request(r, state()).kind != Reply::Kind::error; };
  EXPECT_TRUE(ok(test::json_request("db_execute", json{{"sql", insert}, {"params", json::array()}, {"expectFarm", 2}}.dump())));
  EXPECT_TRUE(ok(test::json_request("sync_export_bytes", R"({"expectFarm":2})")));
  EXPECT_TRUE(ok(test::json_request("sync_export_bytes", R"({"expectFarm":null})")));
  EXPECT_TRUE(ok(raw("sync_import_bytes", farm_a_bytes_, {{"x-force", "1"}, {"x-expect-farm", "2"}})));
  // Farm 2 had one animal, b1, and the import adds a1. The two share a code but not a uid, so both
  // stay: 1 + 1 = 2.
  EXPECT_EQ(test::query_open(state(), "SELECT COUNT(*) FROM animals"), "2");
  EXPECT_TRUE(ok(raw("sync_import_bytes", farm_a_bytes_, {{"x-force", "1"}})));
}

// An unreadable id gives an argument error rather than FARM_CHANGED, and rather than being treated
// as no id. The JSON string "2" is refused even though farm 2 is open: the type counts, not just
// the digits.
TEST_F(ExpectedFarm, AnIdThatIsNotAWholeNumberIsAnArgumentError) {
  std::string before = farm_b_rows();
  struct Case {
    Request request;
    std::string error;
  };
  std::vector<Case> cases = {
      {raw("sync_import_bytes", farm_a_bytes_, {{"x-expect-farm", "two"}}),
       "invalid header `x-expect-farm` for command `sync_import_bytes`: expected u32"},
      {raw("sync_import_bytes", farm_a_bytes_, {{"x-expect-farm", ""}}),
       "invalid header `x-expect-farm` for command `sync_import_bytes`: expected u32"},
      {raw("sync_import_bytes", farm_a_bytes_, {{"x-expect-farm", "-1"}}),
       "invalid header `x-expect-farm` for command `sync_import_bytes`: expected u32"},
      {test::json_request("sync_export_bytes", R"({"expectFarm":"2"})"),
       "invalid args `expectFarm` for command `sync_export_bytes`: invalid type: string \"2\", expected u32"},
  };
  for (auto& c : cases) EXPECT_EQ(handle_request(c.request, state()), Reply::error(c.error));
  EXPECT_EQ(farm_b_rows(), before);
}

}  // namespace
}  // namespace harvel
