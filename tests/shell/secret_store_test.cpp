// The credential store for real: run under a private D-Bus session with an
// unlocked gnome-keyring, the token is stored, read back and forgotten there;
// with no Secret Service, the commands keep it in memory and say so.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <optional>

#include "bridge_call.h"
#include "shell/gtk/secret_store.h"

namespace harvel {
namespace {

using test::call;

bool keyring_expected() { return std::getenv("HARVEL_EXPECT_KEYRING") != nullptr; }

TEST(SecretStore, KeepsTheTokenInTheKeyringOrElseInMemory) {
  install_token_store(with_memory_fallback(gtk::secret_token_store()));
  const std::string place = keyring_expected() ? "keyring" : "memory";
  EXPECT_EQ(test::run_bridge_command(call("token_set", {{"token", "tok-1"}})),
            Reply::json_text(R"({"place":")" + place + R"("})"));
  EXPECT_EQ(test::run_bridge_command(call("token_get")),
            Reply::json_text(R"({"place":")" + place + R"(","token":"tok-1"})"));

  // A second store (the next run of the program) finds it only in the keyring.
  auto next_run = gtk::secret_token_store()->get();
  if (keyring_expected()) {
    ASSERT_TRUE(next_run) << next_run.error();
    EXPECT_EQ(*next_run, "tok-1");
  } else {
    EXPECT_FALSE(next_run);
  }

  EXPECT_EQ(test::run_bridge_command(call("token_clear")), Reply::json_text("null"));
  EXPECT_EQ(test::run_bridge_command(call("token_get")),
            Reply::json_text(R"({"place":")" + place + R"(","token":null})"));
  if (keyring_expected()) {
    EXPECT_EQ(*gtk::secret_token_store()->get(), std::nullopt);
  }
}

// The store the window uses answers every token command from the main loop:
// the call returns at once and the reply comes while the loop runs (it keeps
// drawing while a locked keyring asks for its password).
TEST(SecretStore, AnswersFromTheMainLoop) {
  auto store = with_memory_fallback(gtk::secret_token_store());
  const std::string place = keyring_expected() ? "keyring" : "memory";
  const std::pair<Request, Reply> steps[] = {
      {call("token_set", {{"token", "tok-2"}}), Reply::json_text(R"({"place":")" + place + R"("})")},
      {call("token_get"), Reply::json_text(R"({"place":")" + place + R"(","token":"tok-2"})")},
      {call("token_clear"), Reply::json_text("null")},
      {call("token_get"), Reply::json_text(R"({"place":")" + place + R"(","token":null})")},
  };
  for (const auto& [request, expected] : steps) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<Reply> reply;
    ASSERT_TRUE(serve_token_command_async(request, *store, [&](Reply r) {
      reply = std::move(r);
      g_main_loop_quit(loop);
    }));
    // With a keyring the answer can only come from the loop.
    if (keyring_expected()) {
      EXPECT_FALSE(reply) << request.name << " answered before the loop ran";
    }
    if (!reply) g_main_loop_run(loop);
    g_main_loop_unref(loop);
    ASSERT_TRUE(reply) << request.name;
    EXPECT_EQ(*reply, expected) << request.name;
  }
}

}  // namespace
}  // namespace harvel
