#include "lib/sql_bridge.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <new>
#include <thread>

#include "app/command_table.h"
#include "app/startup.h"
#include "child_run.h"
#include "test_support.h"

namespace harvel {
namespace {

using nlohmann::json;
using test::json_request;

// A data folder with one farm database open, as after open_farm.
class SqlBridge : public ::testing::Test {
 protected:
  // Order matters: the commands run on the connection stored in the state, so the database goes
  // into its slot before the first CREATE is sent. A failed ASSERT returns from here at once and
  // leaves state_ null or its database slot unfilled, which TearDown allows for.
  void SetUp() override {
    auto s = create_app_state(tmp_.path());
    ASSERT_TRUE(s) << s.error();
    state_ = *s;
    auto db = open_farm_db(tmp_ / "farm.db");
    ASSERT_TRUE(db) << db.error();
    **state_->db.lock() = std::move(*db);
    **state_->current_farm.lock() = Farm{1, "Ferme", "farm.db"};
    // Column v has no declared type, so SQLite applies no conversion and typeof(v) shows the type
    // that was really bound. Column u is UNIQUE to give tests a constraint to violate, yet it
    // takes many NULLs, so rows that set only v never collide. Table c supplies the foreign key.
    ok(R"~({"sql":"CREATE TABLE t (id INTEGER PRIMARY KEY, v, u TEXT UNIQUE)","params":[]})~");
    ok(R"~({"sql":"CREATE TABLE c (id INTEGER PRIMARY KEY, t_id INTEGER NOT NULL REFERENCES t(id))","params":[]})~");
  }

  // The arguments are JSON text parsed here, so a typo in a test's literal throws before the
  // command is reached and is not mistaken for one of its error replies.
  Reply call(const std::string& name, const std::string& args) {
    return test::call(*state_, name, json::parse(args));
  }
  // Runs db_execute and expects success.
  json ok(const std::string& args) {
    Reply r = call("db_execute", args);
    EXPECT_EQ(r.kind, Reply::Kind::json) << r.body;
    // An error reply's body is plain text, not JSON, so it is not parsed. The failure is already
    // recorded above, and the null value lets the test go on: a member looked up in it simply
    // compares unequal.
    return r.kind == Reply::Kind::json ? json::parse(r.body) : json();
  }
  // `sql` refused alone by db_execute and db_select, and inside a batch after an insert.
  void expect_not_authorized(const std::string& sql) { expect_refused(sql, "not authorized"); }
  // `sql` refused with `error` by db_execute and db_select, and inside a batch after an insert.
  void expect_refused(const std::string& sql, const std::string& error) {
    // The same statement object serves the single commands and, unchanged, the batch below.
    json one = {{"sql", sql}, {"params", json::array()}};
    for (const char* command : {"db_execute", "db_select"})
      EXPECT_EQ(call(command, one.dump()), Reply::error(error)) << command << ": " << sql;
    // The insert stands first so that the batch has already changed the farm when the refusal
    // comes. Only the reply is compared here; a caller that wants proof of the rollback counts the
    // rows of t afterwards.
    json batch = {{"stmts", json::array({json{{"sql", "INSERT INTO t (u) VALUES ('x')"}, {"params", json::array()}}, one})}};
    EXPECT_EQ(call("db_batch", batch.dump()), Reply::error(error)) << sql;
  }
  // The first column of the first row as text, read on the farm's connection itself.
  std::string on_connection(const std::string& sql) {
    // This goes below the command layer, so it can read settings such as journal_mode that the
    // commands refuse even to show. A statement that fails to prepare and one without rows both
    // give "<no row>". The statement is declared after the lock and therefore finalised first,
    // while the connection is still held, and the text is copied into the result before that.
    auto db = state_->db.lock();
    auto st = prepare((*db)->get(), sql);
    if (!st || !*st || sqlite3_step(st->get()) != SQLITE_ROW) return "<no row>";
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0));
    return text ? text : "<null>";
  }
  // Unlike ok(), this parses the body whatever the reply's kind: an error text that is not JSON
  // throws and ends the test, after the expectation has printed it.
  json rows(const std::string& sql) {
    Reply r = call("db_select", json{{"sql", sql}, {"params", json::array()}}.dump());
    EXPECT_EQ(r.kind, Reply::Kind::json) << r.body;
    return json::parse(r.body);
  }
  // No transaction may stay open after any command.
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped at a failed ASSERT, so the state may be
    // null here, and below the database slot may be empty.
    if (!state_) return;
    auto lock = state_->db.lock();
    if (lock && **lock) {
      // SQLite reports autocommit as nonzero only while no explicit transaction is open, so a
      // command that left its BEGIN behind fails the test that ran it, not a later one.
      EXPECT_TRUE(sqlite3_get_autocommit((*lock)->get()));
    }
  }

  // Members are destroyed in reverse order, so the fixture lets go of the state, and with it its
  // hold on the open database, before the folder object goes. Swapping the two lines would turn
  // that round.
  test::TempDir tmp_;
  std::shared_ptr<AppState> state_;
};

TEST_F(SqlBridge, ParametersMapFromJsonToSql) {
  struct Case {
    const char* param;
    const char* type;
    const char* stored;  // the value as SQLite shows it in text
  };
  // The edges are the signed 64-bit range: 9223372036854775807 still binds as an integer, and one
  // more no longer fits, so it becomes a real and shows 15 significant digits. 1e2 is a
  // floating-point number in JSON and stays real, shown as 100.0. Arrays and objects are bound as
  // compact JSON text with sorted members, so b before a in the input comes back as a before b.
  const Case cases[] = {
      {"true", "integer", "1"},
      {"false", "integer", "0"},
      {"null", "null", ""},
      {"9223372036854775807", "integer", "9223372036854775807"},
      {"-9223372036854775808", "integer", "-9223372036854775808"},
      {"9223372036854775808", "real", "9.22337203685478e+18"},
      {"1.5", "real", "1.5"},
      {"1e2", "real", "100.0"},
      {R"~("نعجة")~", "text", "نعجة"},
      {R"~({"b":1,"a":[true,null]})~", "text", R"~({"a":[true,null],"b":1})~"},
      {R"~({"$ref":0})~", "text", R"~({"$ref":0})~"},  // references only resolve inside a batch
  };
  for (const auto& c : cases) {
    ok(std::string(R"~({"sql":"INSERT INTO t (v) VALUES (?)","params":[)~") + c.param + "]}");
    // Rows pile up over the cases. Ids only grow here, so the highest id is the row this case has
    // just inserted.
    auto got = rows("SELECT typeof(v) AS type, CAST(v AS TEXT) AS text FROM t ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(got[0]["type"], c.type) << c.param;
    // CAST of NULL is NULL again, which arrives as JSON null and not as the empty string in the
    // table; for that case the type alone decides.
    if (std::string(c.type) != "null") {
      EXPECT_EQ(got[0]["text"], c.stored) << c.param;
    }
  }
}

TEST_F(SqlBridge, ColumnsMapFromSqlToJson) {
  // One row gathers the lossy conversions. 1e999 overflows to infinity, which JSON cannot write,
  // so both signs become null. A blob is replaced by a note of its length, the byte FF that is not
  // valid UTF-8 becomes U+FFFD between a and b, and of two columns named dup the later value, 2,
  // wins.
  auto got = rows(
      "SELECT NULL AS n, 42 AS i, -7 AS neg, 2.5 AS r, 1e999 AS inf, -1e999 AS ninf, 'x' AS s, "
      "x'010203' AS b, CAST(x'61FF62' AS TEXT) AS bad, 1 AS dup, 2 AS dup");
  EXPECT_EQ(got, json::parse(R"~([{"n":null,"i":42,"neg":-7,"r":2.5,"inf":null,"ninf":null,"s":"x",
      "b":"<blob 3 bytes>","bad":"a\uFFFDb","dup":2}])~"));
  // Members are written sorted by name.
  Reply r = call("db_select", R"~({"sql":"SELECT 1 AS z, 2 AS a","params":[]})~");
  EXPECT_EQ(r.body, R"~([{"a":2,"z":1}])~");
  // Rows are written straight from the statement, character for character as the JSON writer would.
  r = call("db_select", json{{"sql", "SELECT char(34,92,8,12,10,13,9,1,31,127) || 'é' AS \"q\"\"k\", "
                                     "1e20 AS big, 0.1 AS tenth, 3.0 AS three, -2.5e-7 AS small, -0.0 AS nz, "
                                     "1e15 AS e15, 1e16 AS e16, 0.0001 AS e4, 0.00001 AS e5, 123456.789 AS odd, "
                                     "4.9406564584124654e-324 AS tiny, 1.7976931348623157e308 AS top"},
                            {"params", json::array()}}
                               .dump());
  // The comparison is of bytes, not of parsed values, so escapes, member order and number
  // formatting must all match the JSON library's dump(). The key carries a quote to test escaping
  // in names too. The numbers sit where formatting tends to change: whole reals that must keep
  // their ".0", negative zero, neighbours such as 1e15 and 1e16 or 0.0001 and 0.00001, and the
  // smallest and largest finite doubles.
  json expected = json::array({json{{"q\"k", "\"\\\b\f\n\r\t\x01\x1f\x7f\u00e9"},
                               {"big", 1e20},
                               {"tenth", 0.1},
                               {"three", 3.0},
                               {"small", -2.5e-7},
                               {"nz", -0.0},
                               {"e15", 1e15},
                               {"e16", 1e16},
                               {"e4", 0.0001},
                               {"e5", 0.00001},
                               {"odd", 123456.789},
                               {"tiny", 4.9406564584124654e-324},
                               {"top", 1.7976931348623157e308}}});
  EXPECT_EQ(r.body, expected.dump());
}

TEST_F(SqlBridge, ExecuteReportsChangesAndLastInsertId) {
  // One statement inserts two rows into an empty table: the count is 2 and the id is that of the
  // second row, not the first.
  Reply r = call("db_execute", R"~({"sql":"INSERT INTO t (v) VALUES (?), (?)","params":[1,2]})~");
  EXPECT_EQ(r, Reply::json_text(R"~({"lastInsertId":2,"rowsAffected":2})~"));
  // An UPDATE inserts nothing, so lastInsertId is still the 2 that the insert before it left on
  // the connection. It has a meaning only after an insert.
  EXPECT_EQ(ok(R"~({"sql":"UPDATE t SET v = 0","params":[]})~"), json::parse(R"~({"lastInsertId":2,"rowsAffected":2})~"));
}

// Each statement reports the rows it changed itself, 0 when it changed none:
// never the count an earlier statement left on the connection.
TEST_F(SqlBridge, ExecuteReportsWhatThatStatementChanged) {
  // The trigger makes each updated row of t write three rows of its own, so a count that included
  // trigger work would be visibly too high.
  ok(R"~({"sql":"CREATE TABLE log (x)","params":[]})~");
  ok(R"~({"sql":"CREATE TRIGGER logged AFTER UPDATE ON t BEGIN INSERT INTO log VALUES (1), (2), (3); END","params":[]})~");
  struct Case {
    const char* sql;
    int rows_affected;
  };
  // The cases run in order on the same rows, so moving one changes the counts after it. Inserting
  // 1, 2, 3 and turning 1 into 9 leaves 9, 2, 3. The ignored insert meets the existing id 1, "v <
  // 3" then removes only the 2, the first full delete takes the remaining two rows and the second
  // finds none. The schema statements and the empty update stand right after counted changes,
  // where a stale count would show.
  const Case cases[] = {
      {"INSERT INTO t (v) VALUES (1), (2), (3)", 3},
      {"CREATE TABLE other (x)", 0},
      {"UPDATE t SET v = 9 WHERE v > 100", 0},
      {"CREATE INDEX t_v ON t (v)", 0},
      {"UPDATE t SET v = 9 WHERE v = 1", 1},  // the trigger's three rows are not its own
      {"INSERT OR IGNORE INTO t (id, v) VALUES (1, 0)", 0},
      {"DROP INDEX t_v", 0},
      {"DELETE FROM t WHERE v < 3", 1},
      {"DROP TABLE other", 0},
      {"DELETE FROM t", 2},
      {"DELETE FROM t", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ok(json{{"sql", c.sql}, {"params", json::array()}}.dump())["rowsAffected"], c.rows_affected) << c.sql;
  // In a batch too.
  Reply r = call("db_batch", R"~({"stmts":[{"sql":"INSERT INTO t (v) VALUES (1), (2)","params":[]},
                                          {"sql":"CREATE TABLE more (x)","params":[]},
                                          {"sql":"UPDATE t SET v = 0 WHERE 0","params":[]}]})~");
  ASSERT_EQ(r.kind, Reply::Kind::json) << r.body;
  // Only the first statement changes rows. If the batch passed on the connection's last count as
  // it stands, the CREATE TABLE after it would report 2 as well.
  json results = json::parse(r.body);
  EXPECT_EQ(results[0]["rowsAffected"], 2);
  EXPECT_EQ(results[1]["rowsAffected"], 0);
  EXPECT_EQ(results[2]["rowsAffected"], 0);
}

TEST_F(SqlBridge, BadStatementsFailWithTheirTextAndRunNothing) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // Each case fails for one reason, and the text must match in full. The parameter count in the
  // message stops at the first one too many: five values for two placeholders are reported as "Got
  // 3", just as three are. The insert into c fails because t has no row 99.
  const Case cases[] = {
      {"db_execute", R"~({"sql":"INSERT INTO t (v) VALUES (1); INSERT INTO t (v) VALUES (2)","params":[]})~",
       "Multiple statements provided"},
      {"db_select", R"~({"sql":"SELECT 1; SELECT 2","params":[]})~", "Multiple statements provided"},
      {"db_select", R"~({"sql":"SELECT ?, ?","params":[1]})~",
       "Wrong number of parameters passed to query. Got 1, needed 2"},
      {"db_select", R"~({"sql":"SELECT ?, ?","params":[1,2,3]})~",
       "Wrong number of parameters passed to query. Got 3, needed 2"},
      {"db_execute", R"~({"sql":"INSERT INTO t (v, u) VALUES (?, ?)","params":[1,2,3,4,5]})~",
       "Wrong number of parameters passed to query. Got 3, needed 2"},
      {"db_execute", R"~({"sql":"SELECT 1","params":[]})~",
       "Execute returned results - did you mean to call query?"},
      // A change that answers rows is refused before it runs: its error leaves no row behind.
      {"db_execute", R"~({"sql":"INSERT INTO t (v) VALUES (1) RETURNING id","params":[]})~",
       "Execute returned results - did you mean to call query?"},
      {"db_execute", R"~({"sql":"WITH n(v) AS (SELECT 2) INSERT INTO t (v) SELECT v FROM n RETURNING v","params":[]})~",
       "Execute returned results - did you mean to call query?"},
      {"db_batch", R"~({"stmts":[{"sql":"INSERT INTO t (v) VALUES (3) RETURNING id","params":[]}]})~",
       "Execute returned results - did you mean to call query?"},
      {"db_execute", R"~({"sql":"INSERT INTO nope VALUES (1)","params":[]})~",
       "no such table: nope"},
      {"db_select", R"~({"sql":"SELEC 1","params":[]})~", "near \"SELEC\": syntax error in SELEC 1 at offset 0"},
      {"db_execute", R"~({"sql":"INSERT INTO c (t_id) VALUES (99)","params":[]})~", "FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.command, c.args), Reply::error(c.error)) << c.args;
  }
  // Several refused texts hold an insert that is valid by itself: the first half of the double
  // statement, the ones with RETURNING, the one inside the batch. A count of 0 after all the cases
  // shows that none of them ran or stayed.
  EXPECT_EQ(rows("SELECT count(*) AS n FROM t")[0]["n"], 0);
  // Comments after the one statement are fine.
  ok(R"~({"sql":"INSERT INTO t (v) VALUES (1); -- note\n /* more */ ","params":[]})~");
}

TEST_F(SqlBridge, UniqueViolationKeepsSqlitesText) {
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('FR-1')","params":[]})~");
  // The whole reply is compared, so wrapping or prefixing the engine's message would fail here.
  // SQLite names the table and column, t.u, and not the value.
  EXPECT_EQ(call("db_execute", R"~({"sql":"INSERT INTO t (u) VALUES ('FR-1')","params":[]})~"),
            Reply::error("UNIQUE constraint failed: t.u"));
}

// A select only reads: a statement that may write is refused before it runs,
// one that answers rows (RETURNING) and one that changes the schema too.
TEST_F(SqlBridge, SelectRefusesEveryStatementThatWritesBeforeItRuns) {
  // The single row is the witness: an update or replace would alter it, a delete would remove it,
  // and an insert would add a second one beside it.
  ok(R"~({"sql":"INSERT INTO t (u, v) VALUES ('kept', 1)","params":[]})~");
  const char* writes[] = {
      "DELETE FROM t",
      "UPDATE t SET v = 2",
      "INSERT INTO t (u) VALUES ('added') RETURNING id",
      "UPDATE t SET v = 3 RETURNING v AS v",
      "DELETE FROM t RETURNING *",
      "REPLACE INTO t (id, u) VALUES (1, 'replaced')",
      "WITH n(x) AS (SELECT 5) INSERT INTO t (v) SELECT x FROM n",
      "CREATE TABLE made (x)",
      "CREATE INDEX t_v ON t (v)",
      "DROP TABLE c",
  };
  for (const char* sql : writes) {
    EXPECT_EQ(call("db_select", json{{"sql", sql}, {"params", json::array()}}.dump()),
              Reply::error("Select may not change data - did you mean to call execute?"))
        << sql;
    // Read back after each statement, not once at the end, so that a write that got through is
    // reported with its own SQL.
    EXPECT_EQ(rows("SELECT u, v FROM t"), json::parse(R"([{"u":"kept","v":1}])")) << sql;
  }
  // The schema must be as SetUp made it: c was not dropped, and neither the table made nor the
  // index t_v exists. The filter on sqlite% leaves out the index that SQLite creates itself for
  // the UNIQUE column u.
  EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite%' "
                 "ORDER BY name"),
            json::parse(R"([{"name":"c"},{"name":"t"}])"));
  // Queries and the pragmas that read still answer.
  EXPECT_EQ(rows("WITH n(x) AS (SELECT 1) SELECT x FROM n"), json::parse(R"([{"x":1}])"));
  EXPECT_EQ(rows("PRAGMA foreign_keys"), json::parse(R"([{"foreign_keys":1}])"));
}

TEST_F(SqlBridge, BatchResolvesReferencesToEarlierInserts) {
  ok(R"~({"sql":"INSERT INTO t (v) VALUES ('seed')","params":[]})~");  // row id 1
  // The seed row moves the row ids away from the statement indexes, so the two cannot be confused.
  // Statement 0 refers to itself, has no earlier result and stores NULL in row 2. Statement 1
  // stores 2, the id from statement 0, in row 3. Statement 2, written as an array of text and
  // parameters, stores 3 in row 4. Index 9 has no result either and gives NULL.
  Reply r = call("db_batch", R"~({"stmts":[
      {"sql":"INSERT INTO t (v) VALUES (?)","params":[{"$ref":0}]},
      {"sql":"INSERT INTO t (v) VALUES (?)","params":[{"$ref":0}]},
      ["INSERT INTO t (v) VALUES (?)",[{"$ref":1}]],
      {"sql":"INSERT INTO t (v) VALUES (?)","params":[{"$ref":9}]},
      {"sql":"INSERT INTO t (v) VALUES (?)","params":[{"$ref":-1}]},
      {"sql":"INSERT INTO t (v) VALUES (?)","params":[{"$ref":0.5}]},
      {"sql":"INSERT INTO t (v) VALUES (?)","params":[{"$ref":"0"}]},
      {"sql":"INSERT INTO c (t_id) VALUES (?)","params":[{"$ref":2,"other":1}]}
  ]})~");
  ASSERT_EQ(r.kind, Reply::Kind::json) << r.body;
  auto results = json::parse(r.body);
  // A fatal check, since the lines below index into the results up to the last one.
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(results[0], json::parse(R"~({"lastInsertId":2,"rowsAffected":1})~"));
  EXPECT_EQ(results[7], json::parse(R"~({"lastInsertId":1,"rowsAffected":1})~"));
  // quote() keeps the types apart: a resolved reference prints as the bare number 2, a missing one
  // as NULL, and an object bound as text in single quotes. The negative, fractional and string
  // forms are not references, so they are stored as the JSON text they came in.
  auto got = rows("SELECT quote(v) AS v FROM t WHERE id > 1 ORDER BY id");
  std::vector<std::string> values;
  for (const auto& row : got) values.push_back(row["v"]);
  EXPECT_EQ(values, (std::vector<std::string>{"NULL", "2", "3", "NULL", R"~('{"$ref":-1}')~",
                                              R"~('{"$ref":0.5}')~", R"~('{"$ref":"0"}')~"}));
  // The reference to statement 2 resolves to row 4 although its object carries another member,
  // which makes no difference. Index and row id differ here, so a mix-up would store 2 instead of
  // 4.
  EXPECT_EQ(rows("SELECT t_id FROM c")[0]["t_id"], 4);
}

TEST_F(SqlBridge, FailedBatchLeavesNoTraceAndTheNextCommandRuns) {
  // Each batch makes two good inserts before something stops it: a constraint, a statement that
  // answers rows, or transaction control. In the last one a COMMIT that ran would make 'a' and 'b'
  // permanent before the duplicate fails, which the count of 0 would expose.
  const char* failing_at[] = {
      R"~({"stmts":[{"sql":"INSERT INTO t (u) VALUES ('a')","params":[]},
                   {"sql":"INSERT INTO t (u) VALUES ('b')","params":[]},
                   {"sql":"INSERT INTO t (u) VALUES ('a')","params":[]},
                   {"sql":"INSERT INTO t (u) VALUES ('c')","params":[]}]})~",
      R"~({"stmts":[{"sql":"INSERT INTO t (u) VALUES ('a')","params":[]},
                   {"sql":"INSERT INTO t (u) VALUES ('b')","params":[]},
                   {"sql":"SELECT 1","params":[]}]})~",
      R"~({"stmts":[{"sql":"INSERT INTO t (u) VALUES ('a')","params":[]},
                   {"sql":"INSERT INTO t (u) VALUES ('b')","params":[]},
                   {"sql":"BEGIN","params":[]}]})~",
      R"~({"stmts":[{"sql":"INSERT INTO t (u) VALUES ('a')","params":[]},
                   {"sql":"INSERT INTO t (u) VALUES ('b')","params":[]},
                   {"sql":"COMMIT","params":[]},
                   {"sql":"INSERT INTO t (u) VALUES ('a')","params":[]}]})~",
  };
  const char* errors[] = {"UNIQUE constraint failed: t.u", "Execute returned results - did you mean to call query?",
                          "not authorized", "not authorized"};
  // The two arrays are matched by position, so a batch added to one needs its message at the same
  // index in the other.
  for (std::size_t i = 0; i < std::size(failing_at); ++i) {
    Reply r = call("db_batch", failing_at[i]);
    ASSERT_EQ(r.kind, Reply::Kind::error) << failing_at[i];
    if (errors[i]) {
      EXPECT_EQ(r.body, errors[i]);
    }
    EXPECT_EQ(rows("SELECT count(*) AS n FROM t")[0]["n"], 0) << failing_at[i];
    // The insert shows that the connection takes writes again, and the delete brings t back to
    // empty, which the next round's count of 0 relies on.
    ok(R"~({"sql":"INSERT INTO t (u) VALUES ('after')","params":[]})~");
    ok(R"~({"sql":"DELETE FROM t","params":[]})~");
  }
}

// A prefix only: each use appends the SELECT that reads r, which is why the text ends in a space.
// The recursion has neither WHERE nor LIMIT and keeps producing 1, 2, 3 and so on until something
// stops it.
constexpr const char* kEndless = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) ";

// A statement that never ends on its own is interrupted at its bound: the command
// answers TOO_LONG, the farm is as it was, and the next command runs.
TEST_F(SqlBridge, AnEndlessStatementIsInterruptedAtItsBoundAndTheNextCommandRuns) {
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('kept')","params":[]})~");
  // The recursion sits in a subquery because SQLite does not accept a WITH at the head of a
  // statement in a trigger body. COUNT(*) needs the last row before it can answer, so an update of
  // even one row of t never finishes. Creating the trigger does not run it.
  ok(json{{"sql", std::string("CREATE TRIGGER endless AFTER UPDATE ON t BEGIN SELECT COUNT(*) FROM (") + kEndless +
                       "SELECT x FROM r); END"},
          {"params", json::array()}}
         .dump());
  // Lowered only after the setup statements have run under the usual limit. The object has to live
  // to the end of the test, so it needs a name; an unnamed temporary would be gone at the end of
  // this line.
  const test::LoweredTimeLimit limit(std::chrono::milliseconds(200));
  struct Case {
    const char* name;
    const char* command;
    json args;
  };
  auto one = [](const std::string& sql) { return json{{"sql", sql}, {"params", json::array()}}; };
  // The four ways a statement can run on: reading, writing its own rows, writing through a
  // trigger, and as a later part of a batch. The max() query gives no row before its end, so it is
  // the time and not a growing reply that stops it.
  const Case cases[] = {
      {"a query", "db_select", one(std::string(kEndless) + "SELECT max(x) AS m FROM r")},
      {"a change", "db_execute", one(std::string("INSERT INTO t (v) ") + kEndless + "SELECT x FROM r")},
      {"a change through a trigger", "db_execute", one("UPDATE t SET v = 'changed'")},
      {"a batch's second statement", "db_batch",
       json{{"stmts", json::array({one("INSERT INTO t (u) VALUES ('first')"),
                                   one(std::string("INSERT INTO t (v) ") + kEndless + "SELECT x FROM r")})}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::call(*state_, c.command, c.args), Reply::error("TOO_LONG"));
    // The row is unchanged after each case: v is still null, so the triggered update was undone,
    // and neither the endless inserts nor the batch's finished first insert left anything.
    EXPECT_EQ(rows("SELECT u, v FROM t"), json::parse(R"([{"u":"kept","v":null}])"));
  }
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('after')","params":[]})~");
  EXPECT_EQ(rows("SELECT count(*) AS n FROM t")[0]["n"], 2);
}

// The engine's functions whose one call could cost the product of its arguments'
// lengths give the same answers on a farm connection as SQLite's own.
TEST_F(SqlBridge, BoundedFunctionsAnswerAsTheEnginesOwn) {
  struct Case {
    const char* sql;
    const char* value;  // the JSON of column r
  };
  // Text positions count characters and blob positions count bytes: b is the 4th character of
  // 'aé€b', while A9 is the 3rd byte of 41C3A9. A blob searched for a text counts characters
  // again, giving 2. replace works from the left without overlap, so 'aaa' becomes "ba", and an
  // empty search returns the value with its type. LIKE folds only ASCII case, GLOB folds none, and
  // an escape character that is itself a wildcard still makes the next one literal.
  const Case cases[] = {
      {R"~(SELECT instr('aé€b','b') AS r)~", R"~(4)~"},
      {R"~(SELECT instr(x'41C3A9', x'A9') AS r)~", R"~(3)~"},
      {R"~(SELECT instr('a','') AS r)~", R"~(1)~"},
      {R"~(SELECT instr(NULL,'a') AS r)~", R"~(null)~"},
      {R"~(SELECT instr(12345, 34) AS r)~", R"~(3)~"},
      {R"~(SELECT instr('ab','abc') AS r)~", R"~(0)~"},
      {R"~(SELECT instr(x'41C3A9','é') AS r)~", R"~(2)~"},
      {R"~(SELECT instr('é€é€', '€') AS r)~", R"~(2)~"},
      {R"~(SELECT instr(x'80414180', x'4180') AS r)~", R"~(3)~"},
      {R"~(SELECT replace('abcabc','bc','X') AS r)~", R"~("aXaX")~"},
      {R"~(SELECT replace('aaa','aa','b') AS r)~", R"~("ba")~"},
      {R"~(SELECT typeof(replace(5,'','x')) AS r)~", R"~("integer")~"},
      {R"~(SELECT replace(NULL,'a','b') AS r)~", R"~(null)~"},
      {R"~(SELECT replace('a',NULL,'b') AS r)~", R"~(null)~"},
      {R"~(SELECT replace('a','a',NULL) AS r)~", R"~(null)~"},
      {R"~(SELECT replace(12.5,'.',',') AS r)~", R"~("12,5")~"},
      {R"~(SELECT trim('  x  ') AS r)~", R"~("x")~"},
      {R"~(SELECT ltrim('xxyxx','x') AS r)~", R"~("yxx")~"},
      {R"~(SELECT rtrim('xxyxx','xy') AS r)~", R"~("")~"},
      {R"~(SELECT typeof(trim(5)) AS r)~", R"~("text")~"},
      {R"~(SELECT trim('abc', NULL) AS r)~", R"~(null)~"},
      {R"~(SELECT trim('éaé','é') AS r)~", R"~("a")~"},
      {R"~(SELECT rtrim('abcc', 'cb') AS r)~", R"~("a")~"},
      {R"~(SELECT 'a%b' LIKE 'a%%b' ESCAPE '%' AS r)~", R"~(1)~"},
      {R"~(SELECT 'axb' LIKE 'a%%b' ESCAPE '%' AS r)~", R"~(0)~"},
      {R"~(SELECT 'a_b' LIKE 'a__b' ESCAPE '_' AS r)~", R"~(1)~"},
      {R"~(SELECT 'axb' LIKE 'a__b' ESCAPE '_' AS r)~", R"~(0)~"},
      {R"~(SELECT 'a%xb' LIKE 'a\%%b' ESCAPE '\' AS r)~", R"~(1)~"},
      {R"~(SELECT 'ABC' LIKE 'a%' AS r)~", R"~(1)~"},
      {R"~(SELECT 'Éa' LIKE 'éA' AS r)~", R"~(0)~"},
      {R"~(SELECT 'abc' GLOB 'a*' AS r)~", R"~(1)~"},
      {R"~(SELECT 'abc' GLOB 'A*' AS r)~", R"~(0)~"},
      {R"~(SELECT 'abc' GLOB '[a-c]?c' AS r)~", R"~(1)~"},
      {R"~(SELECT 'x' LIKE NULL AS r)~", R"~(null)~"},
      {R"~(SELECT 12 LIKE '1_' AS r)~", R"~(1)~"},
      {R"~(SELECT 'abc' NOT LIKE '%B%' AS r)~", R"~(0)~"},
      {R"~(SELECT printf('%d-%s', 5, 'x') AS r)~", R"~("5-x")~"},
      {R"~(SELECT format('%5.2f|%-3d|', 3.14159, 7) AS r)~", R"~(" 3.14|7  |")~"},
      {R"~(SELECT printf('%.3c', 'xyz') AS r)~", R"~("xxx")~"},
      {R"~(SELECT printf('%q', 'it''s') AS r)~", R"~("it''s")~"},
      {R"~(SELECT printf('%*d|%.*s', 4, 7, 2, 'abc') AS r)~", R"~("   7|ab")~"},
      {R"~(SELECT printf(NULL) AS r)~", R"~(null)~"},
      {R"~(SELECT printf('%c%c', 'ab', 'cd') AS r)~", R"~("ac")~"},
      {R"~(SELECT printf('%.*c', 3, 'é') AS r)~", R"~("ééé")~"},
      {R"~(SELECT printf('%lld %%', 12) AS r)~", R"~("12 %")~"},
      {R"~(SELECT printf('%.*c|%d', 2000000000, 'a', 5) AS r)~", R"~(null)~"},
      {R"~(SELECT printf('%s') AS r)~", R"~("")~"},
  };
  for (const auto& c : cases) {
    Reply r = call("db_select", json{{"sql", c.sql}, {"params", json::array()}}.dump());
    ASSERT_EQ(r.kind, Reply::Kind::json) << c.sql << ": " << r.body;
    // Both sides are compared as parsed JSON, so the type counts too: the number 5 and the text
    // "5" are different answers.
    EXPECT_EQ(json::parse(r.body)[0]["r"], json::parse(c.value)) << c.sql;
  }
  // LIKE can also be called as a function, with the escape as third argument. 'ab' has two
  // characters and is an error, not shortened to its first.
  EXPECT_EQ(call("db_select", R"~({"sql":"SELECT like('a', 'a', 'ab') AS r","params":[]})~"),
            Reply::error("ESCAPE expression must be a single character"));
}

// One call over the largest value a farm holds answers by the statement's bound:
// a costly match is refused, a search is linear, a trim stops at the bound, and
// no value outgrows what a farm can hold. The next command works after each.
TEST_F(SqlBridge, OneCallOverALargeValueAnswersByTheBound) {
  // Four million characters, a text longer than any a farm holds but a photo's size.
  ok(R"~({"sql":"INSERT INTO t (u, v) VALUES ('big', printf('%.*c', 4000000, 'a'))","params":[]})~");
  const test::LoweredTimeLimit limit(std::chrono::milliseconds(200));
  // This is SQL text, evaluated by the engine: two million a and one b, 2,000,001 characters that
  // do not occur in the stored value. Comparing them afresh at each of the 2,000,000 possible
  // starts would take about 4,000,000,000,000 steps, so only a search whose cost grows with the
  // sum of the lengths ends within the bound.
  const std::string half_and_b = "printf('%.*c', 2000000, 'a') || 'b'";
  struct Case {
    std::string sql;
    Reply answer;
  };
  // Each expected answer follows from sizes. The trim set holds the 39,745 characters from 256 to
  // 40000 with the matching 'a' last, so each of four million characters is compared with nearly
  // the whole set and the time runs out. The concatenation adds one value of 4,000,000, four of
  // 4,000,001 and four commas, 20,000,008 characters, which is more than a value may have.
  const Case cases[] = {
      {"SELECT v LIKE '%' || printf('%.*c', 1990, 'a') || 'b' AS r FROM t WHERE u = 'big'",
       Reply::error("LIKE or GLOB pattern too complex")},
      {"SELECT v GLOB '*' || printf('%.*c', 1990, 'a') || 'b' AS r FROM t WHERE u = 'big'",
       Reply::error("LIKE or GLOB pattern too complex")},
      {"SELECT v LIKE '%' || printf('%.*c', 3000, 'a') AS r FROM t WHERE u = 'big'",
       Reply::error("LIKE or GLOB pattern too complex")},
      {"SELECT instr(v, " + half_and_b + ") AS r FROM t WHERE u = 'big'", Reply::json_text(R"([{"r":0}])")},
      {"SELECT length(replace(v, " + half_and_b + ", 'x')) AS r FROM t WHERE u = 'big'",
       Reply::json_text(R"([{"r":4000000}])")},
      {"SELECT length(trim(v, (WITH RECURSIVE n(i) AS (SELECT 256 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
       "SELECT group_concat(char(i), '') FROM n) || 'a')) AS r FROM t WHERE u = 'big'",
       Reply::error("TOO_LONG")},
      // printf stops at the longest value, as SQLite words it: NULL.
      {"SELECT length(printf('%.*c', 20000000, 'a')) AS r", Reply::json_text(R"([{"r":null}])")},
      {"SELECT length(zeroblob(20000000)) AS r", Reply::error("string or blob too big")},
      // SQLite's printf would count each repetition past the longest value before giving NULL.
      {"SELECT printf('%.*c%.*c', 2000000000, 'a', 2000000000, 'b') AS r", Reply::json_text(R"([{"r":null}])")},
      {"SELECT length(group_concat(v)) AS r FROM (SELECT v FROM t WHERE u = 'big' UNION ALL SELECT v || 'x' FROM t "
       "WHERE u = 'big' UNION ALL SELECT v || 'y' FROM t WHERE u = 'big' UNION ALL SELECT v || 'z' FROM t WHERE u = 'big' "
       "UNION ALL SELECT v || 'w' FROM t WHERE u = 'big')",
       Reply::error("string or blob too big")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("db_select", json{{"sql", c.sql}, {"params", json::array()}}.dump()), c.answer) << c.sql;
    // A write to the same row after each case shows that no statement or transaction was left in
    // the way; one affected row also shows that the large value's row is still there.
    EXPECT_EQ(ok(R"~({"sql":"UPDATE t SET v = v WHERE u = 'big'","params":[]})~")["rowsAffected"], 1) << c.sql;
  }
}

// A batch answers by one bound for all its statements: a statement that starts past
// it is not run, however short each one is.
TEST_F(SqlBridge, ABatchAnswersByOneBoundForAllItsStatements) {
  // Static because the function below is handed to SQLite as a plain C function pointer, which a
  // lambda can become only without captures. Its value is set later, just before the batch starts.
  static std::chrono::steady_clock::time_point past_the_bound;
  {
    // The braces matter: the lock is released at the end of the block, before the commands below
    // need the same connection.
    auto db = state_->db.lock();
    // Returns once the batch's bound has passed: a single engine step, so the
    // engine never looks at the clock while it waits.
    ASSERT_EQ(sqlite3_create_function_v2(
                  (*db)->get(), "wait_past_the_bound", 0, SQLITE_UTF8, nullptr,
                  [](sqlite3_context* ctx, int, sqlite3_value**) {
                    while (std::chrono::steady_clock::now() < past_the_bound)
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    sqlite3_result_int(ctx, 1);
                  },
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('kept')","params":[]})~");
  const auto limit = std::chrono::milliseconds(300);
  const test::LoweredTimeLimit lowered(limit);
  // The wait ends 400 ms from now and the batch's bound lies 300 ms after its start, so the first
  // statement returns past the bound as long as the batch starts within the 100 ms between them.
  past_the_bound = std::chrono::steady_clock::now() + limit + std::chrono::milliseconds(100);
  // The second statement writes only 20,000 rows, short work if it had a time limit of its own.
  // With a fresh limit for each statement both would succeed and t would hold 20,002 rows.
  Reply r = call("db_batch", R"~({"stmts":[
      {"sql":"INSERT INTO t (v) VALUES (wait_past_the_bound())","params":[]},
      {"sql":"INSERT INTO t (v) WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT 20000) SELECT x FROM r","params":[]}]})~");
  EXPECT_EQ(r, Reply::error("TOO_LONG"));
  // Just 'kept' is left: the first statement did finish its insert, but it goes with the batch.
  EXPECT_EQ(rows("SELECT count(*) AS n FROM t")[0]["n"], 1);
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('after')","params":[]})~");
}

// A command that fails on the way, by an exception too (an allocation refused),
// leaves the connection at rest: its statement reset, its transaction rolled
// back, and the next command working, opening the farm again included.
TEST_F(SqlBridge, ACommandThatFailsInsideLeavesTheNextOneWorking) {
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('kept')","params":[]})~");
  struct Case {
    const char* name;
    CommandFn run;
  };
  // The functions stand in for a command's body and go through run_command, so the clean-up tested
  // is the one around a command, not anything inside the bodies. Each begins a transaction and
  // inserts 'half' before it fails.
  const Case cases[] = {
      {"an exception inside a transaction",
       [](AppState& state, const Request&) -> Reply {
         auto db = state.db.lock();
         (void)exec_script((*db)->get(), "BEGIN; INSERT INTO t (u) VALUES ('half');");
         throw std::bad_alloc();
       }},
      {"an exception with a statement halfway through its rows",
       [](AppState& state, const Request&) -> Reply {
         auto db = state.db.lock();
         (void)exec_script((*db)->get(), "BEGIN; INSERT INTO t (u) VALUES ('half');");
         // A raw pointer at first, so that the throw does not finalise the statement. Having
         // stepped to one row, it is still reading when the exception leaves, and a static handle
         // keeps it alive past that point. The clean-up therefore has to deal with an active
         // statement that still exists.
         sqlite3_stmt* st = nullptr;
         sqlite3_prepare_v2((*db)->get(), "SELECT u FROM t", -1, &st, nullptr);
         sqlite3_step(st);
         static StmtHandle left;  // finalised when the test program ends
         left.reset(st);
         throw std::bad_alloc();
       }},
      {"an error that forgot its transaction",
       [](AppState& state, const Request&) -> Reply {
         auto db = state.db.lock();
         (void)exec_script((*db)->get(), "BEGIN; INSERT INTO t (u) VALUES ('half');");
         return Reply::error("failed");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The exception must not get out of run_command: it becomes an error reply. The request's name
    // plays no part, since the function is passed in directly.
    Reply failed = run_command(c.run, *state_, json_request("any"));
    EXPECT_EQ(failed.kind, Reply::Kind::error);
    // Two of the bodies throw while they hold the lock on the database. Unwinding through it must
    // not leave the lock marked as unusable for the next command.
    EXPECT_FALSE(state_->db.poisoned());
    // 'half' is gone, so the open transaction was rolled back and not committed by the clean-up or
    // by this query.
    EXPECT_EQ(rows("SELECT u FROM t"), json::parse(R"([{"u":"kept"}])"));
    ok(R"~({"sql":"INSERT INTO t (u) VALUES ('after')","params":[]})~");
    ok(R"~({"sql":"DELETE FROM t WHERE u = 'after'","params":[]})~");
  }
}

// The same for an allocation that really fails: a query whose rows outgrow what
// the system will give, in a child process with its address space capped.
TEST_F(SqlBridge, AQueryThatRunsOutOfMemoryLeavesTheNextCommandWorking) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on an allocation it cannot make instead of failing it";
#endif
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('kept')","params":[]})~");
  // The cap on address space holds for a whole process, so it is set in the child, which inherits
  // the open farm and reports back in one string. Expectations made in the child would not reach
  // this process, which is why the comparison comes after it.
  auto run = measure::in_child([&]() -> std::string {
    rlimit cap{};
    // Measured from what the process has already mapped, so that 384 MiB remain to grow into
    // whatever the test program's own size. A fixed figure could fall below the present size.
    cap.rlim_cur = cap.rlim_max = measure::status_bytes("VmSize") + (std::size_t{384} << 20);
    if (::setrlimit(RLIMIT_AS, &cap) != 0) return "no cap";
    // About 2 GiB of rows, each small: only the reply's text grows past the cap.
    Reply big = call("db_select", json{{"sql", std::string("WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r "
                                                           "LIMIT 2000000) SELECT x, printf('%.*c', 1000, 'a') AS pad FROM r")},
                                       {"params", json::array()}}
                                      .dump());
    Reply next = call("db_select", R"~({"sql":"SELECT u FROM t","params":[]})~");
    Reply write = call("db_execute", R"~({"sql":"INSERT INTO t (u) VALUES ('after')","params":[]})~");
    // Only the head of the first reply is sent back: enough for the error text, and still short
    // should the query succeed with its huge body.
    return big.body.substr(0, 40) + "|" + next.body + "|" + write.body;
  });
  ASSERT_TRUE(run.ended);
  // The middle part shows the row from before the failure, read by the next command, and the last
  // part a write that got id 2, directly after 'kept'.
  EXPECT_EQ(run.answer, R"(out of memory|[{"u":"kept"}]|{"lastInsertId":2,"rowsAffected":1})");
}

TEST_F(SqlBridge, TransactionControlAttachAndVacuumAreRefusedEverywhere) {
  // A real path in the test's folder, so that an ATTACH or VACUUM INTO that got through would
  // leave a file to be found below.
  const std::string outside = (tmp_ / "outside.db").string();
  // Spelling must not matter: lower case, leading blanks or comments, the optional words and an
  // EXPLAIN in front are all refused alike, so a check on the first word of the text would not be
  // enough.
  const std::string refused[] = {
      "BEGIN", "begin immediate", "COMMIT", "END", "ROLLBACK", "SAVEPOINT s", "RELEASE s", "ROLLBACK TO s",
      "  /* c */ commit transaction", "EXPLAIN BEGIN",
      "ATTACH '" + outside + "' AS x", "attach database ':memory:' as y", "DETACH x", "EXPLAIN ATTACH ':memory:' AS z",
      "VACUUM", " -- c\n vacuum main", "VACUUM INTO '" + outside + "'", "vacuum main into '" + outside + "'",
      // A temporary object would stand in for the farm's table of its name in the host's own statements.
      "CREATE TEMP TABLE t (x)", "create temporary view c as select 1", "CREATE TABLE temp.made (x)",
      "CREATE VIEW temp.t AS SELECT 1", "CREATE TEMP TRIGGER tt AFTER INSERT ON main.t BEGIN SELECT 1; END",
  };
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('kept')","params":[]})~");
  for (const auto& sql : refused) expect_not_authorized(sql);
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_EQ(rows("SELECT u FROM t"), json::parse(R"([{"u":"kept"}])"));
  // One entry means that only the farm's own database is attached: none of the ATTACH forms left
  // another one.
  EXPECT_EQ(on_connection("SELECT count(*) FROM pragma_database_list"), "1");
  EXPECT_EQ(on_connection("SELECT count(*) FROM temp.sqlite_master"), "0");
  // The connection stays usable for the host's own work, and words that only start alike pass.
  ok(R"~({"sql":"CREATE TABLE vacuum_log (beginning TEXT)","params":[]})~");
  ok(R"~({"sql":"INSERT INTO vacuum_log VALUES ('end')","params":[]})~");
  // The refusal belongs to the commands and not to the connection: the same BEGIN and COMMIT run
  // directly are accepted. The lock is given up at the end of the test body, before TearDown takes
  // it again.
  auto db = state_->db.lock();
  EXPECT_TRUE(exec_script((**db).get(), "BEGIN; COMMIT;"));
}

TEST_F(SqlBridge, EmptyBatchGivesAnEmptyArray) {
  // No statements is not an error: the reply keeps its shape, an array with one result for each
  // statement and hence none.
  EXPECT_EQ(call("db_batch", R"~({"stmts":[]})~"), Reply::json_text("[]"));
}

TEST_F(SqlBridge, ConnectionRunsWithTheFarmPragmas) {
  // These are read on the connection because the commands refuse most of them. In SQLite's terms
  // synchronous 2 is FULL, the busy timeout is in milliseconds, and a negative cache size counts
  // KiB, so -65536 is 64 MiB.
  EXPECT_EQ(on_connection("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(on_connection("PRAGMA foreign_keys"), "1");
  EXPECT_EQ(on_connection("PRAGMA synchronous"), "2");
  EXPECT_EQ(on_connection("PRAGMA busy_timeout"), "5000");
  EXPECT_EQ(on_connection("PRAGMA cache_size"), "-65536");
}

// Every pragma but the front end's few is refused, read or set, alone, through a
// table-valued pragma function, or inside a batch; nothing of it takes effect.
TEST_F(SqlBridge, RunsOnlyThePragmasTheFrontEndUses) {
  struct Case {
    const char* sql;
    const char* name;
  };
  const Case refused[] = {
      // Process-wide, or past the farm: they would outlive the farm and the command.
      {"PRAGMA hard_heap_limit=1000000", "hard_heap_limit"},
      {"PRAGMA hard_heap_limit", "hard_heap_limit"},
      {"PRAGMA soft_heap_limit = 1000", "soft_heap_limit"},
      {"PRAGMA max_page_count=1", "max_page_count"},
      {"PRAGMA temp_store_directory = '/tmp'", "temp_store_directory"},
      {"PRAGMA data_store_directory = '/tmp'", "data_store_directory"},
      {"PRAGMA threads=8", "threads"},
      {"PRAGMA shrink_memory", "shrink_memory"},
      {"SELECT * FROM pragma_hard_heap_limit", "hard_heap_limit"},
      {"SELECT * FROM pragma_soft_heap_limit", "soft_heap_limit"},
      // The connection's settings: the farm's safety and its waits.
      {"PRAGMA journal_mode=OFF", "journal_mode"},
      {"PRAGMA journal_mode = DELETE", "journal_mode"},
      {"pragma main.journal_mode=memory", "journal_mode"},
      {"PRAGMA journal_mode", "journal_mode"},
      {"PRAGMA synchronous=OFF", "synchronous"},
      {"PRAGMA synchronous(0)", "synchronous"},
      {"PRAGMA foreign_keys=OFF", "foreign_keys"},
      {"PRAGMA \"foreign_keys\" = 0", "foreign_keys"},
      {"PRAGMA /* c */ Foreign_Keys = off", "foreign_keys"},
      {"PRAGMA main.foreign_keys(0)", "foreign_keys"},
      {"EXPLAIN PRAGMA foreign_keys=OFF", "foreign_keys"},
      {"PRAGMA recursive_triggers=1", "recursive_triggers"},
      {"PRAGMA writable_schema=ON", "writable_schema"},
      {"PRAGMA locking_mode=EXCLUSIVE", "locking_mode"},
      {"PRAGMA ignore_check_constraints=1", "ignore_check_constraints"},
      {"PRAGMA schema_version=1", "schema_version"},
      {"PRAGMA trusted_schema=1", "trusted_schema"},
      {"PRAGMA query_only = ON", "query_only"},
      {"PRAGMA cache_size=1", "cache_size"},
      {"PRAGMA busy_timeout=0", "busy_timeout"},
      {"PRAGMA mmap_size=268435456", "mmap_size"},
      {"PRAGMA temp_store=MEMORY", "temp_store"},
      {"PRAGMA wal_autocheckpoint=0", "wal_autocheckpoint"},
      {"PRAGMA wal_checkpoint(TRUNCATE)", "wal_checkpoint"},
      {"PRAGMA journal_size_limit=0", "journal_size_limit"},
      {"PRAGMA case_sensitive_like=1", "case_sensitive_like"},
      {"PRAGMA optimize", "optimize"},
      {"SELECT * FROM pragma_cache_size", "cache_size"},
      // Unknown to SQLite: refused all the same, not silently ignored.
      {"PRAGMA no_such_pragma = 1", "no_such_pragma"},
  };
  // A negative argument only asks for the heap limit and leaves it as it is. Both limits belong to
  // the whole process, so they are noted before the loop and compared after each case.
  const auto hard = sqlite3_hard_heap_limit64(-1);
  const auto soft = sqlite3_soft_heap_limit64(-1);
  const std::string max_pages = on_connection("PRAGMA max_page_count");
  for (const auto& c : refused) {
    expect_refused(c.sql, std::string("pragma not allowed: ") + c.name);
    // Should one slip through, the next cases still run on a usable SQLite.
    EXPECT_EQ(sqlite3_hard_heap_limit64(hard), hard) << c.sql;
    EXPECT_EQ(sqlite3_soft_heap_limit64(soft), soft) << c.sql;
  }
  EXPECT_EQ(on_connection("PRAGMA max_page_count"), max_pages);
  EXPECT_EQ(on_connection("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(on_connection("PRAGMA synchronous"), "2");
  EXPECT_EQ(on_connection("PRAGMA foreign_keys"), "1");
  EXPECT_EQ(on_connection("PRAGMA writable_schema"), "0");
  EXPECT_EQ(on_connection("PRAGMA query_only"), "0");
  EXPECT_EQ(on_connection("PRAGMA cache_size"), "-65536");
  EXPECT_EQ(on_connection("PRAGMA busy_timeout"), "5000");
  EXPECT_EQ(on_connection("PRAGMA temp_store"), "0");
  // Each refused statement also ran in a batch behind an insert of 'x', so 0 shows that all those
  // batches were rolled back.
  EXPECT_EQ(rows("SELECT count(*) AS n FROM t")[0]["n"], 0);
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('after')","params":[]})~");
  EXPECT_EQ(rows("SELECT u FROM t"), json::parse(R"([{"u":"after"}])"));
}

TEST_F(SqlBridge, ThePragmasTheFrontEndUsesStillRun) {
  ok(R"~({"sql":"INSERT INTO t (id, u) VALUES (1, 'a')","params":[]})~");
  struct Case {
    const char* sql;
    const char* want;
  };
  const Case cases[] = {
      {"PRAGMA foreign_keys", R"([{"foreign_keys":1}])"},
      {"SELECT * FROM pragma_foreign_keys", R"([{"foreign_keys":1}])"},
      {"PRAGMA recursive_triggers", R"([{"recursive_triggers":0}])"},
      {"SELECT * FROM pragma_foreign_keys, pragma_recursive_triggers", R"([{"foreign_keys":1,"recursive_triggers":0}])"},
      {"SELECT name FROM pragma_table_info('t')", R"([{"name":"id"},{"name":"v"},{"name":"u"}])"},
      {"SELECT name FROM pragma_table_info('c')", R"([{"name":"id"},{"name":"t_id"}])"},
      {"SELECT \"table\", \"from\" FROM pragma_foreign_key_list('c')", R"([{"from":"t_id","table":"t"}])"},
      {"PRAGMA foreign_key_check", "[]"},
      {"PRAGMA foreign_key_check(c)", "[]"},
      {"PRAGMA integrity_check", R"([{"integrity_check":"ok"}])"},
      {"PRAGMA Integrity_Check(1)", R"([{"integrity_check":"ok"}])"},
      {"PRAGMA defer_foreign_keys", R"([{"defer_foreign_keys":0}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(rows(c.sql), json::parse(c.want)) << c.sql;
  EXPECT_EQ(rows("PRAGMA table_info(t)").size(), 3u);
  EXPECT_EQ(rows("PRAGMA main.table_info(\"t\")").size(), 3u);
  EXPECT_EQ(rows("PRAGMA foreign_key_list(c)").size(), 1u);
  // Deferred key checks let a batch insert a child before its parent.
  EXPECT_EQ(call("db_batch", R"~({"stmts":[{"sql":"PRAGMA defer_foreign_keys = ON","params":[]},
                                          {"sql":"INSERT INTO c (t_id) VALUES (2)","params":[]},
                                          {"sql":"INSERT INTO t (id, u) VALUES (2, 'b')","params":[]}]})~")
                .kind,
            Reply::Kind::json);
  EXPECT_EQ(rows("SELECT count(*) AS n FROM c")[0]["n"], 1);
  // The deferral ended with its transaction: the keys are checked at once again.
  EXPECT_EQ(on_connection("PRAGMA defer_foreign_keys"), "0");
  // The table t holds ids 1 and 2 by now, so 3 has no parent. The insert is refused at once, while
  // the batch above could name parent 2 before it existed.
  EXPECT_EQ(call("db_execute", R"~({"sql":"INSERT INTO c (t_id) VALUES (3)","params":[]})~"),
            Reply::error("FOREIGN KEY constraint failed"));
}

// fts3_tokenizer() in its two-argument form registers a tokenizer from a blob as a
// pointer that a full-text table then calls; the one-argument form hands one out.
TEST_F(SqlBridge, Fts3TokenizerIsRefusedAndTheHostCarriesOn) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // The order carries the proof. A CREATE that asks for the tokenizer by name follows the attempts
  // to register it, and "unknown tokenizer" there means that nothing was registered, with a
  // literal blob, with a bound parameter or from inside a batch.
  const Case cases[] = {
      {"db_select", R"~({"sql":"SELECT fts3_tokenizer('evil', X'4141414141414141')","params":[]})~", "not authorized"},
      {"db_execute", R"~({"sql":"CREATE VIRTUAL TABLE temp.t USING fts3(x, tokenize=evil)","params":[]})~",
       "unknown tokenizer: evil"},
      {"db_select", R"~({"sql":"SELECT fts3_tokenizer('evil', ?)","params":["AAAAAAAA"]})~", "not authorized"},
      {"db_execute", R"~({"sql":"CREATE VIRTUAL TABLE temp.t USING fts3(x, tokenize=evil)","params":[]})~",
       "unknown tokenizer: evil"},
      {"db_select", R"~({"sql":"SELECT FTS3_Tokenizer('simple') AS p","params":[]})~", "not authorized"},
      {"db_execute", R"~({"sql":"INSERT INTO t (v) SELECT fts3_tokenizer('evil', ?)","params":["BBBBBBBB"]})~",
       "not authorized"},
      {"db_batch", R"~({"stmts":[{"sql":"INSERT INTO t (u) VALUES ('x')","params":[]},
                                {"sql":"INSERT INTO t (v) SELECT fts3_tokenizer('evil', ?)","params":["CCCCCCCC"]}]})~",
       "not authorized"},
      {"db_execute", R"~({"sql":"CREATE VIRTUAL TABLE temp.t USING fts3(x, tokenize=evil)","params":[]})~",
       "unknown tokenizer: evil"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), Reply::error(c.error)) << c.args;
  EXPECT_EQ(rows("SELECT count(*) AS n FROM t")[0]["n"], 0);
  // A CREATE VIRTUAL TABLE that failed halfway could still have left an entry in the temporary
  // schema; there is none.
  EXPECT_EQ(rows("SELECT name FROM sqlite_temp_master"), json::array());
  // The host is alive and the farm still answers.
  ok(R"~({"sql":"INSERT INTO t (u) VALUES ('after')","params":[]})~");
  EXPECT_EQ(rows("SELECT u FROM t"), json::parse(R"([{"u":"after"}])"));
}

// Every connection the host opens (the farm's, the others on farm files, the
// copies in memory) goes through open_db, which turns the pointer form off.
TEST(OpenDb, TurnsTheFts3TokenizerPointerFormOff) {
  test::TempDir tmp;
  auto farm = open_farm_db(tmp / "farm.db");
  ASSERT_TRUE(farm) << farm.error();
  auto memory = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(memory) << memory.error();
  // The farm file must exist by now, because a read-only open does not create one. It was made by
  // open_farm_db above.
  auto reader = open_db((tmp / "farm.db").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(reader) << reader.error();
  for (sqlite3* db : {farm->get(), memory->get(), reader->get()}) {
    // Passing -1 to sqlite3_db_config asks for the setting without changing it. The variable
    // starts at -1 too, so the 0 expected below can only have been written by the call.
    int on = -1;
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, -1, &on), SQLITE_OK);
    EXPECT_EQ(on, 0);
    auto r = exec_script(db, "SELECT fts3_tokenizer('evil', X'4141414141414141')");
    ASSERT_FALSE(r);
    // These statements run straight on the connection, outside the commands, so this is the
    // engine's own message and not the "not authorized" the commands give. The two refusals stand
    // independently of each other.
    EXPECT_EQ(r.error(), "fts3tokenize disabled");
  }
}

TEST(OpenFarmDb, CreatesMissingFilesAndRefusesOthers) {
  test::TempDir tmp;
  // The returned handle is a temporary that closes at the end of this line; the next line checks
  // that the file outlives it.
  ASSERT_TRUE(open_farm_db(tmp / "new.db"));
  EXPECT_TRUE(std::filesystem::exists(tmp / "new.db"));

  // Enough bytes for a whole page, none of them an SQLite header. SQLite opens such a file without
  // complaint and notices only when it first reads it, so open_farm_db has to touch the content to
  // answer here and not at a later statement.
  test::write_file(tmp / "notes.db", std::string(4096, 'x'));
  auto db = open_farm_db(tmp / "notes.db");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), "file is not a database");
}

TEST(SqlBridgeClosed, EveryCommandNeedsAnOpenFarm) {
  test::TempDir tmp;
  // A state made the same way as in the fixture, but no database is put into its slot.
  auto state = create_app_state(tmp.path());
  ASSERT_TRUE(state);
  // The statements would be harmless with a farm open, and an empty batch would even succeed with
  // []. All three must still say that the database is not open, so that check comes before any
  // look at the statements.
  for (auto [name, args] : {std::pair{"db_execute", R"~({"sql":"SELECT 1","params":[]})~"},
                            std::pair{"db_select", R"~({"sql":"SELECT 1","params":[]})~"},
                            std::pair{"db_batch", R"~({"stmts":[]})~"}}) {
    EXPECT_EQ(handle_request(json_request(name, args), **state), Reply::error("database not open")) << name;
  }
}

}  // namespace
}  // namespace harvel
