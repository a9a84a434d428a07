/*
 * Pins down how a command request is read and answered, comparing error texts word for word so
 * that a change of wording fails here. The argument tests build a request for the command `cmd`,
 * wrap it in Args and look at the value or the error of one typed reader. The command table tests
 * go one level up: they make an app state in a fresh folder and compare the whole reply of
 * handle_request or run_command. File paths and the error sentences that carry machine-readable
 * parts are tested on their own, without a request.
 */
#include "lib/args.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "app/command_table.h"
#include "app/startup.h"
#include "lib/errors.h"
#include "test_support.h"

namespace harvel {
namespace {
using test::error_of;

using test::json_request;

// Builds the full text of a refused argument from its key and the reader's own detail. The command
// name is fixed, so a request compared through this helper must be made under the name `cmd`.
std::string arg_error(const char* key, const char* detail) {
  return std::string("invalid args `") + key + "` for command `cmd`: " + detail;
}

TEST(Args, UnsignedIntegerAcceptsOnlyWholeNumbersInRange) {
  // A row with a value must be read as that number. A row with nullopt must be refused with
  // `detail`, which is nullptr in the accepted rows because that branch does not read it.
  struct Case {
    const char* json;
    std::optional<std::uint32_t> value;
    const char* detail;
  };
  // 4294967295 is 2^32 - 1, the largest value that fits, and 4294967296 is one past it. A point or
  // an exponent makes a JSON number floating, so 3.0 is refused though it is whole, and 1e2 is
  // reported as `100.0`. A payload that is an array has no keys, so [3] gives the same answer as
  // an empty object.
  const Case cases[] = {
      {R"~({"id":3})~", 3u, nullptr},
      {R"~({"id":0})~", 0u, nullptr},
      {R"~({"id":4294967295})~", 4294967295u, nullptr},
      {R"~({"id":3.0})~", std::nullopt, "invalid type: floating point `3.0`, expected u32"},
      {R"~({"id":3.5})~", std::nullopt, "invalid type: floating point `3.5`, expected u32"},
      {R"~({"id":1e2})~", std::nullopt, "invalid type: floating point `100.0`, expected u32"},
      {R"~({"id":-1})~", std::nullopt, "invalid value: integer `-1`, expected u32"},
      {R"~({"id":4294967296})~", std::nullopt, "invalid value: integer `4294967296`, expected u32"},
      {R"~({"id":"3"})~", std::nullopt, "invalid type: string \"3\", expected u32"},
      {R"~({"id":null})~", std::nullopt, "invalid type: null, expected u32"},
      {R"~({"id":true})~", std::nullopt, "invalid type: boolean `true`, expected u32"},
      {R"~({})~", std::nullopt, "command cmd missing required key id"},
      {R"~([3])~", std::nullopt, "command cmd missing required key id"},
  };
  for (const auto& c : cases) {
    auto req = json_request("cmd", c.json);
    auto got = Args(req).u32("id");
    if (c.value) {
      // ASSERT leaves the test at once, so the next line does not dereference a result that holds
      // an error.
      ASSERT_TRUE(got) << c.json << ": " << got.error();
      EXPECT_EQ(*got, *c.value);
    } else {
      ASSERT_FALSE(got) << c.json;
      EXPECT_EQ(got.error(), arg_error("id", c.detail)) << c.json;
    }
  }
}

TEST(Args, EachKindRefusesOtherValues) {
  auto req = json_request("cmd", R"~({"s":"x","n":5,"nul":null,"b":false,"a":[1],"o":{"k":1}})~");
  Args args(req);
  EXPECT_EQ(*args.text("s"), "x");
  EXPECT_EQ(error_of(args.text("n")), arg_error("n", "invalid type: integer `5`, expected a string"));
  EXPECT_EQ(error_of(args.text("nul")), arg_error("nul", "invalid type: null, expected a string"));
  EXPECT_EQ(error_of(args.text("missing")), arg_error("missing", "command cmd missing required key missing"));

  EXPECT_EQ(*args.optional_text("s"), std::optional<std::string>("x"));
  // Null and a missing key both succeed with an empty optional, so a caller cannot tell them
  // apart. A value of another type is still an error, not an empty optional.
  EXPECT_EQ(*args.optional_text("nul"), std::nullopt);
  EXPECT_EQ(*args.optional_text("missing"), std::nullopt);
  EXPECT_EQ(error_of(args.optional_text("n")), arg_error("n", "invalid type: integer `5`, expected a string"));

  EXPECT_EQ(*args.boolean("b"), false);
  EXPECT_EQ(error_of(args.boolean("s")), arg_error("s", "invalid type: string \"x\", expected a boolean"));
  EXPECT_EQ(error_of(args.boolean("missing")), arg_error("missing", "command cmd missing required key missing"));

  EXPECT_EQ(*args.array("a"), nlohmann::json::parse("[1]"));
  // Type names in the errors are not the JSON ones: an object is called a map and an array a
  // sequence.
  EXPECT_EQ(error_of(args.array("o")), arg_error("o", "invalid type: map, expected a sequence"));
}

TEST(Args, RawBytesPayloadIsRefusedForNamedArguments) {
  auto req = test::raw_request("cmd", "\x1f\x8b");
  EXPECT_EQ(error_of(Args(req).text("path")),
            arg_error("path", "command cmd expected a value for key path but the IPC call used a bytes payload"));
  // The optional reader refuses here too. Were a bytes payload treated as a missing key, it would
  // give an empty optional and the mistake would pass unnoticed.
  EXPECT_EQ(error_of(Args(req).optional_text("dir")),
            arg_error("dir", "command cmd expected a value for key dir but the IPC call used a bytes payload"));
}

TEST(Args, StatementListTakesObjectsOrPairs) {
  // The first statement is an object, whose unknown key `extra` is ignored; the second is a pair
  // read by position, sql and then params.
  auto ok = json_request("cmd", R"~({"stmts":[{"sql":"a","params":[1],"extra":0},["b",[]]]})~");
  auto stmts = Args(ok).statements("stmts");
  ASSERT_TRUE(stmts) << stmts.error();
  ASSERT_EQ(stmts->size(), 2u);
  EXPECT_EQ((*stmts)[0].sql, "a");
  EXPECT_EQ((*stmts)[1].sql, "b");

  struct Case {
    const char* json;
    const char* detail;
  };
  // One bad statement refuses the whole list, and the detail does not say at which index it stood.
  // Params may be empty but neither absent nor null, and a pair with one element is refused for
  // its length before any type is named.
  const Case bad[] = {
      {R"~({"stmts":{}})~", "invalid type: map, expected a sequence"},
      {R"~({"stmts":[{"sql":"a"}]})~", "missing field `params`"},
      {R"~({"stmts":[{"params":[]}]})~", "missing field `sql`"},
      {R"~({"stmts":[{"sql":"a","params":null}]})~", "invalid type: null, expected a sequence"},
      {R"~({"stmts":[["a"]]})~", "invalid length 1, expected struct Stmt with 2 elements"},
      {R"~({"stmts":[[1,[]]]})~", "invalid type: integer `1`, expected a string"},
      {R"~({"stmts":["select 1"]})~", "invalid type: string \"select 1\", expected struct Stmt"},
  };
  for (const auto& c : bad) {
    auto req = json_request("cmd", c.json);
    auto got = Args(req).statements("stmts");
    ASSERT_FALSE(got) << c.json;
    EXPECT_EQ(got.error(), arg_error("stmts", c.detail)) << c.json;
  }
}

TEST(Args, FilePathIsAUrlOnlyWithALongScheme) {
  using namespace std::string_literals;
  // Parsing itself reports no error: is_url is checked for refused rows as well, and the refusal
  // comes from local_path().
  struct Case {
    // A std::string because one row holds a NUL in the middle: its `s` literal carries the length,
    // where a plain pointer would end the text at /etc/hostname.
    std::string text;
    bool url;
    const char* local;  // nullptr: refused with `error`
    const char* error = nullptr;
  };
  // Percent escapes are decoded before the checks: %20 becomes a space, %FF a lone byte that is
  // not UTF-8, and %00 a NUL that is refused like a literal one. Being a URL does not excuse a
  // relative path, as file:farm.morvasync shows.
  const Case cases[] = {
      {"/home/u/farm.morvasync", false, "/home/u/farm.morvasync"},
      // A drive letter is no scheme; on this system the path is relative, so refused.
      {"C:\\farm.morvasync", false, nullptr, "path is not absolute: C:\\farm.morvasync"},
      {"file:///home/u/my%20farm.morvasync", true, "/home/u/my farm.morvasync"},
      {"file://localhost/tmp/a", true, "/tmp/a"},
      {"https://example.com/a", true, nullptr, "unsupported URL scheme in https://example.com/a"},
      {"file:///tmp/%FF", true, nullptr, "path contains invalid UTF-8 characters"},
      // A NUL would cut the path short at the system call: /etc/hostname was read.
      {"/etc/hostname\0.morvasync"s, false, nullptr, "path contains a NUL character"},
      {"file:///etc/hostname%00.morvasync", true, nullptr, "path contains a NUL character"},
      {"farm.morvasync", false, nullptr, "path is not absolute: farm.morvasync"},
      {"file:farm.morvasync", true, nullptr, "path is not absolute: farm.morvasync"},
      {"", false, nullptr, "path is not absolute: "},
  };
  for (const auto& c : cases) {
    auto fp = parse_file_path(c.text);
    EXPECT_EQ(fp.is_url, c.url) << c.text;
    auto local = fp.local_path();
    if (c.local) {
      ASSERT_TRUE(local) << c.text;
      EXPECT_EQ(local->string(), c.local);
    } else {
      ASSERT_FALSE(local) << c.text;
      EXPECT_EQ(local.error(), c.error) << c.text;
    }
  }
}

TEST(CommandTable, LooksNamesUpExactly) {
  test::TempDir tmp;
  auto state = create_app_state(tmp.path());
  ASSERT_TRUE(state);
  // Near misses of db_execute: one capital, one letter short, all capitals, and empty. The
  // arguments are ones db_execute accepts, so the refusal can come from the name alone.
  for (const char* name : {"db_Execute", "db_execut", "DB_EXECUTE", ""}) {
    auto req = json_request(name, R"~({"sql":"select 1","params":[]})~");
    // dispatch_command reports an unknown name as an empty result, and handle_request turns that
    // into the reply text.
    EXPECT_FALSE(dispatch_command(req, **state)) << name;
    EXPECT_EQ(handle_request(req, **state), Reply::error(std::string("Command ") + name + " not found"));
  }
}

TEST(CommandTable, ChecksArgumentsInOrderBeforeTheBodyRuns) {
  test::TempDir tmp;
  auto state = create_app_state(tmp.path());
  ASSERT_TRUE(state);
  // No farm is open: reaching the body would answer "database not open".
  EXPECT_EQ(handle_request(test::raw_request("db_select", "abc"), **state),
            Reply::error("invalid args `sql` for command `db_select`: command db_select expected a value "
                         "for key sql but the IPC call used a bytes payload"));
  // Here sql has the wrong type and params is missing as well; the reply names sql, so the
  // arguments are checked in that order and the first failure ends the check.
  EXPECT_EQ(handle_request(json_request("db_execute", R"~({"sql":1})~"), **state),
            Reply::error("invalid args `sql` for command `db_execute`: invalid type: integer `1`, expected a string"));
  EXPECT_EQ(handle_request(json_request("db_execute", R"~({"sql":"x"})~"), **state),
            Reply::error("invalid args `params` for command `db_execute`: command db_execute missing required key params"));
  // With both arguments accepted the body is reached at last, which shows that the replies above
  // were given before it ran.
  EXPECT_EQ(handle_request(json_request("db_execute", R"~({"sql":"x","params":[]})~"), **state),
            Reply::error("database not open"));
  // Text holding digits is not converted to a number.
  EXPECT_EQ(handle_request(json_request("rename_farm", R"~({"id":"1"})~"), **state),
            Reply::error("invalid args `id` for command `rename_farm`: invalid type: string \"1\", expected u32"));
}

TEST(CommandTable, CommandsWithoutArgumentsTakeAnyPayload) {
  test::TempDir tmp;
  auto state = create_app_state(tmp.path());
  ASSERT_TRUE(state);
  // The command reads no argument, so neither a bytes payload, unknown keys nor an array can make
  // it fail. The new folder has no farms, hence the empty list.
  EXPECT_EQ(handle_request(test::raw_request("list_farms", "\x1f\x8b"), **state), Reply::json_text("[]"));
  EXPECT_EQ(handle_request(json_request("list_farms", R"~({"id":1,"name":"x"})~"), **state), Reply::json_text("[]"));
  EXPECT_EQ(handle_request(json_request("list_farms", "[1]"), **state), Reply::json_text("[]"));
}

TEST(CommandTable, AFailureInsideACommandIsItsErrorReply) {
  test::TempDir tmp;
  auto state = create_app_state(tmp.path());
  ASSERT_TRUE(state);
  struct Case {
    CommandFn run;
    Reply reply;
  };
  // bad_alloc gets a fixed text, another standard exception gives its what(), and a thrown int,
  // which has no message to ask for, gets a fixed text too.
  const Case cases[] = {
      {[](AppState&, const Request&) -> Reply { throw std::bad_alloc(); }, Reply::error("out of memory")},
      {[](AppState&, const Request&) -> Reply { throw std::runtime_error("disk on fire"); },
       Reply::error("disk on fire")},
      {[](AppState&, const Request&) -> Reply { throw 42; }, Reply::error("unknown failure")},
  };
  // run_command is handed the function directly, so the throwing bodies need no entry in the
  // command table.
  for (const auto& c : cases) EXPECT_EQ(run_command(c.run, **state, json_request("x")), c.reply);
  // The host goes on answering.
  EXPECT_EQ(handle_request(json_request("list_farms"), **state), Reply::json_text("[]"));
}

// A failure told in parts keeps its sentence whole before them, brackets of the reason included.
TEST(ErrorParts, TheSentenceAndItsPartsComeApartWhole) {
  // The reason has brackets inside brackets, so a split that looked for the first or last bracket
  // would cut the sentence.
  const std::string sentence = "cannot write /home/ali/Mes sauvegardes (No space left on device (os error 28))";
  const auto text = with_parts(sentence, {"restore_no_copy", "/home/ali/Mes sauvegardes", "No space left on device (os error 28)"});
  const auto [alone, parts] = split_parts(text);
  EXPECT_EQ(alone, sentence);
  // The j delimiter is needed: the text contains a closing bracket followed by a quote, which
  // would end a plain raw string early.
  EXPECT_EQ(parts,
            R"j({"code":"restore_no_copy","path":"/home/ali/Mes sauvegardes","reason":"No space left on device (os error 28)"})j");
  // A text without parts comes back unchanged, with an empty second half, so a caller may split
  // any error.
  EXPECT_EQ(split_parts(sentence), std::make_pair(sentence, std::string()));
  // A path in Arabic travels as ASCII escapes: the parts go in a header.
  const auto [_, arabic] = split_parts(with_parts("x", {"c", "/home/علي", "r"}));
  EXPECT_EQ(arabic, R"({"code":"c","path":"/home/\u0639\u0644\u064a","reason":"r"})");
}

}  // namespace
}  // namespace harvel
