// The bridge's gate and routing: refusals run nothing, dialogs get only their
// three names, every other name reaches the command table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/startup.h"
#include "shell/ipc.h"

namespace harvel {
namespace {

// Notes each dialog asked for, then answers at once with a fixed path. The count tells whether a
// request got through to the dialogs, which a status alone would not prove.
struct RecordingDialogs final : DialogService {
  std::vector<std::pair<DialogKind, nlohmann::json>> shown;
  void show(DialogKind kind, const nlohmann::json& args, std::function<void(Reply)> done) override {
    shown.emplace_back(kind, args);
    done(Reply::json(nlohmann::json("/chosen")));
  }
};

// One request and what must come of it. The path is as sent, escapes included, and the reply is
// the exact JSON text, so an error keeps its quotes. The label becomes part of the test's name and
// must be unique within its suite, made of letters, digits and underscores.
struct Case {
  const char* label;
  std::string method;
  std::string path;
  std::map<std::string, std::string, std::less<>> headers;
  std::string body;
  int status;
  std::string reply;
  int dialogs_shown;
};

const IpcGate kGate{"0123456789abcdef0123456789abcdef", "harvel://localhost"};

// emplace does not overwrite, so a key header already present in the extra ones would be kept
// instead of the right key.
std::map<std::string, std::string, std::less<>> keyed(std::map<std::string, std::string, std::less<>> extra = {}) {
  extra.emplace(std::string(kKeyHeader), kGate.key);
  return extra;
}

class IpcTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("harvel-ipc-" + std::to_string(::getpid()));
    // No database is opened here. A reply of "database not open" therefore means that the request
    // passed the gate, had its arguments read and reached the command itself.
    state_ = *create_app_state(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::shared_ptr<AppState> state_;
};

TEST_P(IpcTest, Answers) {
  const Case& c = GetParam();
  RecordingDialogs dialogs;
  // Counts the replies, since a transport must get exactly one for each request: neither none nor
  // a second after a refusal.
  int calls = 0;
  HttpResponse out;
  serve_ipc({c.method, c.path, c.headers, c.body}, kGate, *state_, dialogs, [&](HttpResponse r) {
    ++calls;
    out = std::move(r);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(out.status, c.status);
  EXPECT_EQ(out.body, c.reply);
  EXPECT_EQ(static_cast<int>(dialogs.shown.size()), c.dialogs_shown);
}

const std::string kJsonSelect = R"({"sql":"select 1","params":[]})";

// A select body nested `depth` deep: its parameter list holds nested arrays.
std::string nested_select(std::size_t depth) {
  // The outer object and the params list are two levels already, so 128 leaves 126 inner arrays.
  // The depth must be at least 2, because the subtraction is unsigned and would wrap.
  return R"({"sql":"select ?","params":[)" + std::string(depth - 2, '[') + std::string(depth - 2, ']') + "]}";
}

// Requests the gate turns away, each with 403 and no dialog shown. Most ask for a real dialog, so
// that one let through by mistake would be recorded. The wrong key differs from the right one only
// in the case of its last letter, and "%2" is an escape with one digit missing.
INSTANTIATE_TEST_SUITE_P(
    Gate, IpcTest,
    ::testing::Values(
        Case{"no_key", "POST", "/ipc/plugin:dialog|open", {}, "{}", 403, R"("missing or wrong run key")", 0},
        Case{"wrong_key", "POST", "/ipc/plugin:dialog|open",
             {{"x-harvel-key", "0123456789abcdef0123456789abcdeF"}}, "{}", 403, R"("missing or wrong run key")", 0},
        Case{"foreign_origin", "POST", "/ipc/plugin:dialog|open", keyed({{"origin", "http://example.com"}}), "{}",
             403, R"("foreign origin refused")", 0},
        Case{"null_origin", "POST", "/ipc/plugin:dialog|open", keyed({{"origin", "null"}}), "{}", 403,
             R"("foreign origin refused")", 0},
        Case{"not_post", "GET", "/ipc/plugin:dialog|open", keyed(), "", 403, R"("the bridge answers POST only")", 0},
        Case{"empty_name", "POST", "/ipc/", keyed(), "{}", 403, R"("unknown bridge path")", 0},
        Case{"broken_escape", "POST", "/ipc/db_select%2", keyed(), "{}", 403, R"("unknown bridge path")", 0},
        Case{"other_plugin", "POST", "/ipc/plugin:fs|read_file", keyed(), "{}", 403,
             R"("plugin:fs|read_file not allowed")", 0},
        Case{"dialog_ask_is_not_a_command", "POST", "/ipc/plugin:dialog|ask", keyed(), "{}", 403,
             R"("plugin:dialog|ask not allowed")", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// Requests that pass the gate. Dialogs answer 200, and the commands here fail with 500 for reasons
// that show how far each one got. "%3A" and "%7C" decode to the colon and the bar of a dialog
// name, whereas "db_Select" is not found because case counts. The raw bytes case sends the same
// text as the command case, so the content type alone decides how the body is read. Depth 128 gets
// through to the command and 129 does not, and dialogs are held to the same cap.
INSTANTIATE_TEST_SUITE_P(
    Routing, IpcTest,
    ::testing::Values(
        Case{"own_origin", "POST", "/ipc/plugin:dialog|open", keyed({{"origin", "harvel://localhost"}}), "{}", 200,
             R"("/chosen")", 1},
        Case{"escaped_dialog_name", "POST", "/ipc/plugin%3Adialog%7Csave", keyed(), "{}", 200, R"("/chosen")", 1},
        Case{"command", "POST", "/ipc/db_select", keyed({{"content-type", "application/json"}}), kJsonSelect, 500,
             R"("database not open")", 0},
        Case{"empty_body_is_empty_object", "POST", "/ipc/db_select", keyed(), "", 500,
             R"("invalid args `sql` for command `db_select`: command db_select missing required key sql")", 0},
        Case{"raw_bytes", "POST", "/ipc/db_select", keyed({{"content-type", "application/octet-stream"}}),
             kJsonSelect, 500,
             R"("invalid args `sql` for command `db_select`: command db_select expected a value for key sql but the IPC call used a bytes payload")",
             0},
        Case{"unknown_command", "POST", "/ipc/db_Select", keyed(), "{}", 500, R"("Command db_Select not found")", 0},
        Case{"not_json", "POST", "/ipc/db_select", keyed(), "{", 500, R"("the request body is not JSON")", 0},
        // 50,000 levels overflowed the stack when the parameter became SQL text.
        Case{"nested_too_deep", "POST", "/ipc/db_select", keyed(), nested_select(50000), 500,
             R"("the request body nests deeper than 128 levels")", 0},
        Case{"nested_one_too_deep", "POST", "/ipc/db_select", keyed(), nested_select(129), 500,
             R"("the request body nests deeper than 128 levels")", 0},
        Case{"nested_to_the_cap", "POST", "/ipc/db_select", keyed(), nested_select(128), 500,
             R"("database not open")", 0},
        Case{"dialog_nested_too_deep", "POST", "/ipc/plugin:dialog|open", keyed(),
             std::string(50000, '[') + std::string(50000, ']'), 500,
             R"("the request body nests deeper than 128 levels")", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// 32 hex digits of 4 bits each make the 128 bits. Two keys in a row must differ, as a constant
// would pass the other checks.
TEST(RunKey, Is128RandomBitsInHex) {
  std::string a = new_run_key(), b = new_run_key();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(PageBridgeScript, CarriesBaseAndKeyAsJson) {
  // The quote inside the key must come out escaped, or it would end the string early and break the
  // script. The property is frozen and cannot be redefined, so later scripts in the page cannot
  // swap the base or the key.
  EXPECT_EQ(page_bridge_script("harvel://localhost", "k\"1"),
            R"(Object.defineProperty(globalThis,'__HARVEL_IPC__',{value:Object.freeze({"base":"harvel://localhost","key":"k\"1"}),writable:false,configurable:false});)");
}

}  // namespace
}  // namespace harvel
