// The site token in the system's credential store, reached by the page through
// three bridge commands on the process's store, entries of the bridge's list:
//   token_get   {}                → {"token": text or null, "place": "keyring" | "memory"}
//   token_set   {"token": text}   → {"place": "keyring" | "memory"}
//   token_clear {}                → null
//
// Invariants:
//  1. The token is never written to a file or to the page's storage: it lives
//     in the credential store, or in this process's memory until it ends.
//  2. Once the credential store fails, the rest of the run keeps the token in
//     memory and says so ("memory"); it never falls back to plain text.
//  3. One store per process, installed by the shell before the first request
//     (the default keeps tokens in memory); the host core knows none of this.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/command.h"

namespace harvel {

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The stored token (none when there is none), or the store's error text.
  virtual Result<std::optional<std::string>> get() = 0;
  virtual Result<void> set(const std::string& token) = 0;
  virtual Result<void> clear() = 0;
  // As `get`, `set` and `clear`, with the outcome handed to `done` later: a store
  // that may ask the user (a locked keyring prompting for its password) answers
  // from the event loop, so the window keeps drawing meanwhile. By default they
  // answer at once.
  virtual void get_async(std::function<void(Result<std::optional<std::string>>)> done) { done(get()); }
  virtual void set_async(const std::string& token, std::function<void(Result<void>)> done) { done(set(token)); }
  virtual void clear_async(std::function<void(Result<void>)> done) { done(clear()); }
  // "keyring" or "memory": where the next token will be kept.
  virtual std::string_view place() = 0;
};

// Tokens kept in this process only; safe to call from any thread.
class MemoryTokenStore final : public TokenStore {
 public:
  Result<std::optional<std::string>> get() override;
  Result<void> set(const std::string& token) override;
  Result<void> clear() override;
  std::string_view place() override { return "memory"; }

 private:
  std::mutex lock_;
  std::optional<std::string> token_;
};

// The credential store `keyring`, falling back to memory for the rest of the
// run at its first failure (invariant 2). Safe to call from any thread.
std::unique_ptr<TokenStore> with_memory_fallback(std::unique_ptr<TokenStore> keyring);

// The process's store (invariant 3).
TokenStore& token_store();
void install_token_store(std::unique_ptr<TokenStore> store);

// token_get, token_set and token_clear, each run on `token_store()`.
std::span<const Command> token_commands();

// Runs token_get, token_set or token_clear on `store`; nullopt for any other name.
std::optional<Reply> serve_token_command(const Request& request, TokenStore& store);

// As `serve_token_command`, through the store's asynchronous calls: the reply is
// handed to `done` when the store answers; false (and `done` not called) for any
// other name.
bool serve_token_command_async(const Request& request, TokenStore& store, const std::function<void(Reply)>& done);

}  // namespace harvel
