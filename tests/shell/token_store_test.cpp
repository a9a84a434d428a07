// The token commands: their replies and refusals, the memory store, the
// fall-back to memory when the credential store fails, and their route
// through the bridge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/startup.h"
#include "shell/ipc.h"
#include "shell/token_store.h"

namespace harvel {
namespace {

Request call(std::string name, nlohmann::json args = nlohmann::json::object()) {
  Request r;
  r.name = std::move(name);
  r.args = std::move(args);
  return r;
}

// A credential store that works until told to fail.
struct FlakyKeyring final : TokenStore {
  std::optional<std::string> token;
  bool broken = false;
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

TEST(TokenCommands, SetGetClearInMemory) {
  MemoryTokenStore store;
  EXPECT_EQ(serve_token_command(call("token_get"), store), Reply::json_text(R"({"place":"memory","token":null})"));
  EXPECT_EQ(serve_token_command(call("token_set", {{"token", "abc"}}), store), Reply::json_text(R"({"place":"memory"})"));
  EXPECT_EQ(serve_token_command(call("token_get"), store), Reply::json_text(R"({"place":"memory","token":"abc"})"));
  EXPECT_EQ(serve_token_command(call("token_clear"), store), Reply::json_text("null"));
  EXPECT_EQ(serve_token_command(call("token_get"), store), Reply::json_text(R"({"place":"memory","token":null})"));
  EXPECT_EQ(serve_token_command(call("db_select"), store), std::nullopt);
}

TEST(TokenCommands, RefusesWhatIsNotAToken) {
  const std::string shape = "token_set expects {\"token\": text}";
  const std::string text = "the token must be printable text of 1 to 4096 bytes";
  const std::pair<nlohmann::json, std::string> cases[] = {
      {nlohmann::json::object(), shape},
      {{{"token", 42}}, shape},
      {{{"token", nullptr}}, shape},
      {nlohmann::json::array({"abc"}), shape},
      {{{"token", ""}}, text},
      {{{"token", "a\nb"}}, text},
      {{{"token", std::string(4097, 'x')}}, text},
  };
  for (const auto& [args, error] : cases) {
    MemoryTokenStore store;
    EXPECT_EQ(serve_token_command(call("token_set", args), store), Reply::error(error)) << args.dump();
    EXPECT_EQ(*store.get(), std::nullopt);
  }
  MemoryTokenStore store;
  EXPECT_EQ(serve_token_command(call("token_set", {{"token", std::string(4096, 'x')}}), store),
            Reply::json_text(R"({"place":"memory"})"));
}

TEST(TokenFallback, UsesTheKeyringWhileItWorks) {
  auto keyring = std::make_unique<FlakyKeyring>();
  FlakyKeyring* seen = keyring.get();
  auto store = with_memory_fallback(std::move(keyring));
  EXPECT_EQ(serve_token_command(call("token_set", {{"token", "t1"}}), *store), Reply::json_text(R"({"place":"keyring"})"));
  EXPECT_EQ(seen->token, "t1");
  EXPECT_EQ(serve_token_command(call("token_clear"), *store), Reply::json_text("null"));
  EXPECT_EQ(seen->token, std::nullopt);
}

TEST(TokenFallback, KeepsTheTokenInMemoryOnceTheKeyringFails) {
  auto keyring = std::make_unique<FlakyKeyring>();
  FlakyKeyring* seen = keyring.get();
  seen->broken = true;
  auto store = with_memory_fallback(std::move(keyring));
  EXPECT_EQ(serve_token_command(call("token_get"), *store), Reply::json_text(R"({"place":"memory","token":null})"));
  EXPECT_EQ(serve_token_command(call("token_set", {{"token", "t2"}}), *store), Reply::json_text(R"({"place":"memory"})"));
  EXPECT_EQ(serve_token_command(call("token_get"), *store), Reply::json_text(R"({"place":"memory","token":"t2"})"));
  // The rest of the run stays in memory, even if the keyring comes back.
  seen->broken = false;
  int calls = seen->calls;
  EXPECT_EQ(serve_token_command(call("token_clear"), *store), Reply::json_text("null"));
  EXPECT_EQ(serve_token_command(call("token_get"), *store), Reply::json_text(R"({"place":"memory","token":null})"));
  EXPECT_EQ(seen->calls, calls);
}

TEST(TokenFallback, AKeyringThatCannotForgetFailsTheSignOut) {
  auto keyring = std::make_unique<FlakyKeyring>();
  FlakyKeyring* seen = keyring.get();
  auto store = with_memory_fallback(std::move(keyring));
  ASSERT_TRUE(store->set("t3"));
  seen->broken = true;
  EXPECT_EQ(serve_token_command(call("token_clear"), *store), Reply::error("no Secret Service"));
}

struct NoDialogs final : DialogService {
  void show(DialogKind, const nlohmann::json&, std::function<void(Reply)> done) override {
    done(Reply::error("no dialog"));
  }
};

TEST(TokenCommands, AnswerThroughTheBridgeWithTheRunKeyOnly) {
  auto dir = std::filesystem::temp_directory_path() / ("harvel-token-" + std::to_string(::getpid()));
  auto state = *create_app_state(dir);
  const IpcGate gate{"0123456789abcdef0123456789abcdef", "harvel://localhost"};
  NoDialogs dialogs;
  install_token_store(std::make_unique<MemoryTokenStore>());
  auto post = [&](std::string name, std::string body, bool keyed) {
    HttpRequest r{"POST", "/ipc/" + name, {{"content-type", "application/json"}}, std::move(body)};
    if (keyed) r.headers.emplace(std::string(kKeyHeader), gate.key);
    HttpResponse out;
    serve_ipc(r, gate, *state, dialogs, [&](HttpResponse h) { out = std::move(h); });
    return std::pair{out.status, out.body};
  };
  EXPECT_EQ(post("token_set", R"({"token":"xyz"})", false).first, 403);
  EXPECT_EQ(post("token_set", R"({"token":"xyz"})", true), (std::pair{200, std::string(R"({"place":"memory"})")}));
  EXPECT_EQ(post("token_get", "{}", true), (std::pair{200, std::string(R"({"place":"memory","token":"xyz"})")}));
  EXPECT_EQ(post("token_clear", "", true), (std::pair{200, std::string("null")}));
  std::filesystem::remove_all(dir);
}

// A credential store that answers `set_async` only when the test says so, as a
// keyring does after the user typed its password.
struct PromptingKeyring final : TokenStore {
  std::optional<std::string> token;
  std::function<void(Result<void>)> pending;
  std::string waiting;
  Result<std::optional<std::string>> get() override { return token; }
  Result<void> set(const std::string&) override { return err_text("set_async is expected"); }
  void set_async(const std::string& t, std::function<void(Result<void>)> done) override {
    waiting = t;
    pending = std::move(done);
  }
  Result<void> clear() override { return {}; }
  std::string_view place() override { return "keyring"; }
  void answer(bool ok) {
    if (ok) token = waiting;
    std::exchange(pending, nullptr)(ok ? Result<void>{} : err_text("prompt dismissed"));
  }
};

TEST(TokenCommands, SetWaitsForTheKeyringWithoutHoldingTheCaller) {
  struct Case {
    bool keyring_ok;
    const char* reply;
    const char* place_after;
  };
  for (const auto& c : {Case{true, R"({"place":"keyring"})", "keyring"}, Case{false, R"({"place":"memory"})", "memory"}}) {
    auto owned = std::make_unique<PromptingKeyring>();
    PromptingKeyring& keyring = *owned;
    auto store = with_memory_fallback(std::move(owned));
    std::optional<Reply> reply;
    ASSERT_TRUE(serve_token_command_async(call("token_set", {{"token", "tok"}}), *store, [&](Reply r) { reply = r; }));
    EXPECT_FALSE(reply) << "answered before the keyring did";
    keyring.answer(c.keyring_ok);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, Reply::json_text(c.reply));
    EXPECT_EQ(store->place(), c.place_after);
    EXPECT_EQ(**store->get(), "tok");
  }
}

TEST(TokenCommands, AsyncServingAnswersTheOtherCommandsAtOnceAndLeavesOthersAlone) {
  MemoryTokenStore store;
  std::vector<Reply> replies;
  auto keep = [&](Reply r) { replies.push_back(std::move(r)); };
  EXPECT_TRUE(serve_token_command_async(call("token_set", {{"token", ""}}), store, keep));
  EXPECT_TRUE(serve_token_command_async(call("token_set", {{"token", "abc"}}), store, keep));
  EXPECT_TRUE(serve_token_command_async(call("token_get"), store, keep));
  EXPECT_FALSE(serve_token_command_async(call("db_select"), store, keep));
  EXPECT_EQ(replies, (std::vector<Reply>{Reply::error("the token must be printable text of 1 to 4096 bytes"),
                                         Reply::json_text(R"({"place":"memory"})"),
                                         Reply::json_text(R"({"place":"memory","token":"abc"})")}));
}

}  // namespace
}  // namespace harvel
