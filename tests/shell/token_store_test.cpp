// The token commands: their replies and refusals, the memory store, the
// fall-back to memory when the credential store fails, and their route
// through the bridge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>
#include <string_view>

#include "app/startup.h"
#include "bridge_call.h"
#include "shell/ipc.h"
#include "shell/c_callback.h"
#include "shell/token_store.h"

namespace harvel {
namespace {

using test::call;

// Installs `store` as the process's store and keeps a view of it for the test.
template <class Store>
Store& install(std::unique_ptr<Store> store) {
  // The reference is taken before the move, because `store` is null afterwards. The object itself
  // stays where it is on the heap, so the reference holds for as long as the installed store is
  // alive.
  Store& kept = *store;
  install_token_store(std::move(store));
  return kept;
}

Reply run(const Request& request) { return test::run_bridge_command(request); }

// A credential store that works until told to fail.
struct FlakyKeyring final : TokenStore {
  std::optional<std::string> token;
  bool broken = false;
  // Counted before `broken` is looked at, so a failing call counts too. An unchanged count
  // therefore means that nothing reached the keyring, not merely that nothing succeeded there.
  int calls = 0;
  Result<std::optional<std::string>> get() override {
    ++calls;
    if (broken) return err_text("no Secret Service");
    return token;
  }
  Result<void> set(const std::string& t) override {
    ++calls;
    if (broken) return err_text("no Secret Service");
    token = t;
    return {};
  }
  Result<void> clear() override {
    ++calls;
    if (broken) return err_text("no Secret Service");
    token.reset();
    return {};
  }
  std::string_view place() override { return "keyring"; }
};

// The steps share one store and depend on their order: each read shows what the step before it
// left. An absent token is read as a JSON null, not as an error, both before the first set and
// after the clear.
TEST(TokenCommands, SetGetClearInMemory) {
  install(std::make_unique<MemoryTokenStore>());
  EXPECT_EQ(run(call("token_get")), Reply::json_text(R"({"place":"memory","token":null})"));
  // The reply to a set names the place that took the token and does not echo the token itself.
  EXPECT_EQ(run(call("token_set", {{"token", "abc"}})), Reply::json_text(R"({"place":"memory"})"));
  EXPECT_EQ(run(call("token_get")), Reply::json_text(R"({"place":"memory","token":"abc"})"));
  EXPECT_EQ(run(call("token_clear")), Reply::json_text("null"));
  EXPECT_EQ(run(call("token_get")), Reply::json_text(R"({"place":"memory","token":null})"));
}

TEST(TokenCommands, RefusesWhatIsNotAToken) {
  const std::string text = "the token must be printable text of 1 to 4096 bytes";
  const std::string missing = "invalid args `token` for command `token_set`: command token_set missing required key token";
  // The cases fail at three stages: no `token` key, a value that is not a string, and a string
  // whose text is refused. An array has no keys, so `["abc"]` gets the same error as an empty
  // object. The 4097-byte string is one byte over the limit.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {nlohmann::json::object(), missing},
      {{{"token", 42}}, "invalid args `token` for command `token_set`: invalid type: integer `42`, expected a string"},
      {{{"token", nullptr}}, "invalid args `token` for command `token_set`: invalid type: null, expected a string"},
      {nlohmann::json::array({"abc"}), missing},
      {{{"token", ""}}, text},
      {{{"token", "a\nb"}}, text},
      {{{"token", std::string(4097, 'x')}}, text},
  };
  for (const auto& [args, error] : cases) {
    // A fresh store for each case, so that the check below can't be affected by what an earlier
    // case did.
    auto& store = install(std::make_unique<MemoryTokenStore>());
    EXPECT_EQ(run(call("token_set", args)), Reply::error(error)) << args.dump();
    // The star unwraps the Result; the `nullopt` inside it means no token is held. A refusal must
    // leave the store as empty as it was, besides giving the right error.
    EXPECT_EQ(*store.get(), std::nullopt);
  }
  // With `raw` set the request carries bytes instead of JSON arguments, which gets an error of its
  // own rather than the missing key one.
  Request bytes = call("token_set");
  bytes.raw = "abc";
  EXPECT_EQ(run(bytes), Reply::error("invalid args `token` for command `token_set`: command token_set expected a value "
                                     "for key token but the IPC call used a bytes payload"));
  // The accepted side of the limit: 4096 bytes pass where 4097 were refused above.
  install(std::make_unique<MemoryTokenStore>());
  EXPECT_EQ(run(call("token_set", {{"token", std::string(4096, 'x')}})),
            Reply::json_text(R"({"place":"memory"})"));
}

TEST(TokenFallback, UsesTheKeyringWhileItWorks) {
  auto keyring = std::make_unique<FlakyKeyring>();
  // Taken before the keyring is moved into the wrapper, since `install` gives back the wrapper and
  // not the keyring inside it. The pointer is good while the wrapper keeps the keyring.
  FlakyKeyring* seen = keyring.get();
  install(with_memory_fallback(std::move(keyring)));
  EXPECT_EQ(run(call("token_set", {{"token", "t1"}})), Reply::json_text(R"({"place":"keyring"})"));
  EXPECT_EQ(seen->token, "t1");
  EXPECT_EQ(run(call("token_clear")), Reply::json_text("null"));
  EXPECT_EQ(seen->token, std::nullopt);
}

TEST(TokenFallback, KeepsTheTokenInMemoryOnceTheKeyringFails) {
  auto keyring = std::make_unique<FlakyKeyring>();
  FlakyKeyring* seen = keyring.get();
  // Broken before the first command, so the switch to memory happens on a plain read: the caller
  // gets an empty memory store as the answer, not the keyring's error.
  seen->broken = true;
  install(with_memory_fallback(std::move(keyring)));
  EXPECT_EQ(run(call("token_get")), Reply::json_text(R"({"place":"memory","token":null})"));
  EXPECT_EQ(run(call("token_set", {{"token", "t2"}})), Reply::json_text(R"({"place":"memory"})"));
  EXPECT_EQ(run(call("token_get")), Reply::json_text(R"({"place":"memory","token":"t2"})"));
  // The rest of the run stays in memory, even if the keyring comes back.
  seen->broken = false;
  // The keyring works again from here, so a wrapper that tried it once more would succeed and
  // raise this count. Reading it through `seen` also relies on the wrapper keeping the keyring
  // object after it has given up on it.
  int calls = seen->calls;
  EXPECT_EQ(run(call("token_clear")), Reply::json_text("null"));
  EXPECT_EQ(run(call("token_get")), Reply::json_text(R"({"place":"memory","token":null})"));
  EXPECT_EQ(seen->calls, calls);
}

TEST(TokenFallback, AKeyringThatCannotForgetFailsTheSignOut) {
  auto keyring = std::make_unique<FlakyKeyring>();
  FlakyKeyring* seen = keyring.get();
  auto& store = install(with_memory_fallback(std::move(keyring)));
  // The token has to be in the keyring before it breaks. Falling back to memory on the clear would
  // then report a sign-out while "t3" was still stored, so the error must reach the caller. Once
  // the wrapper has already switched to memory, as in the test above, a clear succeeds.
  ASSERT_TRUE(store.set("t3"));
  seen->broken = true;
  EXPECT_EQ(run(call("token_clear")), Reply::error("no Secret Service"));
}

TEST(BridgeNames, OneListHoldsTheTableTheTokenCommandsAndTheDialogsEachOnce) {
  std::set<std::string_view> names;
  for (const auto& entry : bridge_names()) {
    // `insert` gives false in `second` for a name already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    // Two booleans that must differ: an entry has either a function to run or a dialog kind, never
    // both and never neither.
    EXPECT_NE(entry.run != nullptr, entry.dialog.has_value()) << entry.name;  // one or the other
  }
  for (const auto& c : command_table()) EXPECT_EQ(find_bridge_name(c.name)->run, c.run) << c.name;
  for (std::string_view name : {"token_get", "token_set", "token_clear"}) EXPECT_NE(find_bridge_name(name), nullptr);
  const std::pair<std::string_view, DialogKind> dialogs[] = {{"plugin:dialog|message", DialogKind::message},
                                                             {"plugin:dialog|open", DialogKind::open},
                                                             {"plugin:dialog|save", DialogKind::save}};
  for (const auto& [name, kind] : dialogs) EXPECT_EQ(find_bridge_name(name)->dialog, kind) << name;
  // The 6 are the three token commands and the three dialogs checked above. As `names` holds
  // distinct names, an extra entry or one shared between the groups would break the sum.
  EXPECT_EQ(names.size(), command_table().size() + 6);
  // Lookup takes the exact name: a different letter case, a mere prefix, an unlisted dialog and
  // the empty name all find nothing.
  for (std::string_view name : {"db_Select", "plugin:dialog|ask", "token", ""}) EXPECT_EQ(find_bridge_name(name), nullptr);
}

struct NoDialogs final : DialogService {
  void show(DialogKind, const nlohmann::json&, std::function<void(Reply)> done) override {
    done(Reply::error("no dialog"));
  }
};

TEST(TokenCommands, AnswerThroughTheBridgeWithTheRunKeyOnly) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("harvel-token-" + std::to_string(::getpid()));
  auto state = *create_app_state(dir);
  const IpcGate gate{"0123456789abcdef0123456789abcdef", "harvel://localhost"};
  NoDialogs dialogs;
  install_token_store(std::make_unique<MemoryTokenStore>());
  auto post = [&](std::string name, std::string body, bool keyed) {
    HttpRequest r{"POST", "/ipc/" + name, {{"content-type", "application/json"}}, std::move(body)};
    if (keyed) r.headers.emplace(std::string(kKeyHeader), gate.key);
    // Filled by the callback and read as soon as `serve_ipc` returns, so this helper suits
    // requests that are answered before the return, as those to the memory store are.
    HttpResponse out;
    serve_ipc(r, gate, *state, dialogs, [&](HttpResponse h) { out = std::move(h); });
    return std::pair{out.status, out.body};
  };
  EXPECT_EQ(post("token_set", R"({"token":"xyz"})", false).first, 403);
  EXPECT_EQ(post("token_set", R"({"token":"xyz"})", true), (std::pair{200, std::string(R"({"place":"memory"})")}));
  EXPECT_EQ(post("token_get", "{}", true), (std::pair{200, std::string(R"({"place":"memory","token":"xyz"})")}));
  // An empty body will do for a command that takes no arguments.
  EXPECT_EQ(post("token_clear", "", true), (std::pair{200, std::string("null")}));
  std::filesystem::remove_all(dir);
}

// A credential store that answers only when the test says so, as a locked
// keyring does after the user typed its password; its synchronous calls fail
// the test.
struct PromptingKeyring final : TokenStore {
  std::optional<std::string> token;
  std::function<void(bool)> pending;  // answers the waiting call, well or with an error
  Result<std::optional<std::string>> get() override { return err_text("get_async is expected"); }
  Result<void> set(const std::string&) override { return err_text("set_async is expected"); }
  Result<void> clear() override { return err_text("clear_async is expected"); }
  void get_async(std::function<void(Result<std::optional<std::string>>)> done) override {
    // `token` is read when the answer is given, not when the call is made. The lambda holds
    // `this`, so the keyring must outlive the pending call.
    pending = [this, done](bool ok) { done(ok ? Result<std::optional<std::string>>(token) : err_text("prompt dismissed")); };
  }
  void set_async(const std::string& t, std::function<void(Result<void>)> done) override {
    // `t` is copied into the lambda because the caller's string may be gone by the time the answer
    // comes.
    pending = [this, t, done](bool ok) {
      if (ok) token = t;
      done(ok ? Result<void>{} : err_text("prompt dismissed"));
    };
  }
  void clear_async(std::function<void(Result<void>)> done) override {
    pending = [this, done](bool ok) {
      if (ok) token.reset();
      done(ok ? Result<void>{} : err_text("prompt dismissed"));
    };
  }
  std::string_view place() override { return "keyring"; }
  // `pending` is emptied before the old function runs, so a continuation that makes another call
  // can store its own without having it wiped. With nothing pending the empty function throws
  // `std::bad_function_call`.
  void answer(bool ok) { std::exchange(pending, nullptr)(ok); }
};

TEST(TokenCommands, EachCommandWaitsForTheKeyringWithoutHoldingTheCaller) {
  struct Case {
    Request call;
    bool keyring_ok;
    Reply reply;
    const char* place_after;
  };
  // The keyring holds "old" at the start of each case. A refused read gives null from memory, not
  // "old"; a refused set puts the token in memory. A refused clear is the exception: it reports
  // the error and stays with the keyring.
  const Case cases[] = {
      {call("token_set", {{"token", "tok"}}), true, Reply::json_text(R"({"place":"keyring"})"), "keyring"},
      {call("token_set", {{"token", "tok"}}), false, Reply::json_text(R"({"place":"memory"})"), "memory"},
      {call("token_get"), true, Reply::json_text(R"({"place":"keyring","token":"old"})"), "keyring"},
      {call("token_get"), false, Reply::json_text(R"({"place":"memory","token":null})"), "memory"},
      {call("token_clear"), true, Reply::json_text("null"), "keyring"},
      // Signing out must not leave the token behind in a keyring that still works.
      {call("token_clear"), false, Reply::error("prompt dismissed"), "keyring"},
  };
  for (const auto& c : cases) {
    auto owned = std::make_unique<PromptingKeyring>();
    PromptingKeyring& keyring = *owned;
    keyring.token = "old";
    auto store = with_memory_fallback(std::move(owned));
    std::optional<Reply> reply;
    // True means that the command was taken on, not that it has been answered; the reply is still
    // empty here.
    ASSERT_TRUE(serve_token_command_async(c.call, *store, [&](Reply r) { reply = r; }));
    EXPECT_FALSE(reply) << c.call.name << ": answered before the keyring did";
    // Asserted because `answer` below would call an empty function if nothing were waiting.
    ASSERT_TRUE(keyring.pending) << c.call.name << ": the keyring was not asked in the background";
    keyring.answer(c.keyring_ok);
    ASSERT_TRUE(reply) << c.call.name;
    EXPECT_EQ(*reply, c.reply) << c.call.name;
    EXPECT_EQ(store->place(), c.place_after) << c.call.name;
  }
}

// Answers handed back by C callbacks: a failure while computing one is the
// error answer, and nothing is thrown back into the caller.
TEST(CCallbacks, AFailedAnswerIsDeliveredAsTheError) {
  struct Case {
    std::function<Reply()> compute;
    Reply delivered;
  };
  // `bad_alloc` gets a fixed text, and the thrown `42` is no `std::exception` and has no message
  // to pass on, so it gets a general one.
  const Case cases[] = {
      {[] { return Reply::json_text("1"); }, Reply::json_text("1")},
      {[]() -> Reply { throw std::runtime_error("boom"); }, Reply::error("boom")},
      {[]() -> Reply { throw std::bad_alloc(); }, Reply::error("out of memory")},
      {[]() -> Reply { throw 42; }, Reply::error("unknown failure")},
  };
  for (const auto& c : cases) {
    // A vector rather than a single reply, so that a second delivery would show as well as a
    // missing one.
    std::vector<Reply> got;
    deliver(std::function<void(Reply)>([&](Reply r) { got.push_back(std::move(r)); }), c.compute, "a test");
    EXPECT_EQ(got, std::vector<Reply>{c.delivered});
  }
  std::vector<Result<void>> results;
  deliver(std::function<void(Result<void>)>([&](Result<void> r) { results.push_back(r); }),
          []() -> Result<void> { throw std::runtime_error("lost"); }, "a test");
  EXPECT_EQ(results, std::vector<Result<void>>{err_text("lost")});
  // A continuation that throws is stopped here.
  deliver(std::function<void(Reply)>([](Reply) { throw std::runtime_error("late"); }),
          [] { return Reply::json_text("null"); }, "a test");
}

TEST(TokenCommands, AsyncServingAnswersTheOtherCommandsAtOnceAndLeavesOthersAlone) {
  MemoryTokenStore store;
  std::vector<Reply> replies;
  auto keep = [&](Reply r) { replies.push_back(std::move(r)); };
  // A refused token still returns true: the command was recognised, and the refusal arrives as its
  // reply.
  EXPECT_TRUE(serve_token_command_async(call("token_set", {{"token", ""}}), store, keep));
  EXPECT_TRUE(serve_token_command_async(call("token_set", {{"token", "abc"}}), store, keep));
  EXPECT_TRUE(serve_token_command_async(call("token_get"), store, keep));
  // False leaves the request to the caller, and `keep` is not called for it: four calls, three
  // replies.
  EXPECT_FALSE(serve_token_command_async(call("db_select"), store, keep));
  EXPECT_EQ(replies, (std::vector<Reply>{Reply::error("the token must be printable text of 1 to 4096 bytes"),
                                         Reply::json_text(R"({"place":"memory"})"),
                                         Reply::json_text(R"({"place":"memory","token":"abc"})")}));
}

}  // namespace
}  // namespace harvel
