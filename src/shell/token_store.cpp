/*
 * Answers the page's token commands from a TokenStore, and supplies a store in memory and a
 * wrapper that uses a credential store until it fails. Commands arrive through the bridge's list,
 * which works on the process's store, or through the two serve functions, which take the store as
 * an argument. Each path checks a new token before the store sees it, and asks for `place()` only
 * after the store has answered, so a reply already reflects a fallback that the same request
 * caused.
 */
#include "shell/token_store.h"

#include <cstdio>

#include "lib/args.h"
#include "shell/c_callback.h"

namespace harvel {
namespace {

// A bearer token is short printable text; anything else is refused unread.
constexpr std::size_t kMaxToken = 4096;

// `fell_back_` only goes from false to true, and `lock_` guards it. `memory_` has its own lock, so
// it may be used with or without `lock_` held. It receives a token only after the fallback.
class FallbackTokenStore final : public TokenStore {
 public:
  explicit FallbackTokenStore(std::unique_ptr<TokenStore> keyring) : keyring_(std::move(keyring)) {}

  Result<std::optional<std::string>> get() override {
    std::lock_guard hold(lock_);
    if (!fell_back_) {
      auto token = keyring_->get();
      if (token) return token;
      // `memory_` is still empty at this point, so a first read that fails answers "no token"
      // instead of an error.
      fall_back(token.error());
    }
    return memory_.get();
  }

  Result<void> set(const std::string& token) override {
    std::lock_guard hold(lock_);
    if (!fell_back_) {
      auto stored = keyring_->set(token);
      if (stored) return stored;
      fall_back(stored.error());
    }
    // The token the keyring has just refused is kept here, so the caller sees a success and learns
    // of the change from `place()`.
    return memory_.set(token);
  }

  // The keyring's answers come later; the lock is not held while they are awaited.
  void get_async(std::function<void(Result<std::optional<std::string>>)> done) override {
    // `in_memory()` has released the lock by the time `done` runs, so `done` may call this store
    // again.
    if (in_memory()) return done(memory_.get());
    // The callback holds a bare `this`: the store must outlive every call still waiting for the
    // keyring.
    keyring_->get_async([this, done = std::move(done)](Result<std::optional<std::string>> token) {
      if (token) return done(std::move(token));
      // Several waiting calls may fail one after the other; only the first switches the store and
      // prints the message.
      fall_back_once(token.error());
      done(memory_.get());
    });
  }

  void set_async(const std::string& token, std::function<void(Result<void>)> done) override {
    if (in_memory()) return done(memory_.set(token));
    // The token is captured by copy, because the caller's reference may be gone when the keyring
    // answers and the fallback still needs the text.
    keyring_->set_async(token, [this, token, done = std::move(done)](Result<void> stored) {
      if (stored) return done(stored);
      fall_back_once(stored.error());
      done(memory_.set(token));
    });
  }

  void clear_async(std::function<void(Result<void>)> done) override {
    (void)memory_.clear();
    if (in_memory()) return done({});
    // A failure goes to `done` unchanged and does not switch the store to memory.
    keyring_->clear_async(std::move(done));
  }

  // A working keyring that fails to forget the token is an error: signing out
  // must not leave it behind.
  Result<void> clear() override {
    std::lock_guard hold(lock_);
    (void)memory_.clear();
    return fell_back_ ? Result<void>{} : keyring_->clear();
  }

  std::string_view place() override {
    std::lock_guard hold(lock_);
    return fell_back_ ? memory_.place() : keyring_->place();
  }

 private:
  bool in_memory() {
    std::lock_guard hold(lock_);
    return fell_back_;
  }

  // For callers that do not hold `lock_`; `get` and `set` already hold it and would deadlock here,
  // so they call `fall_back` directly.
  void fall_back_once(const std::string& why) {
    std::lock_guard hold(lock_);
    if (!fell_back_) fall_back(why);
  }

  // The caller holds `lock_`.
  void fall_back(const std::string& why) {
    std::fprintf(stderr, "credential store unavailable, the site token stays in memory: %s\n", why.c_str());
    fell_back_ = true;
  }

  std::mutex lock_;
  std::unique_ptr<TokenStore> keyring_;
  MemoryTokenStore memory_;
  bool fell_back_ = false;
};

// A local static, so the default store exists at the first call, however early that comes.
std::unique_ptr<TokenStore>& installed() {
  static std::unique_ptr<TokenStore> store = std::make_unique<MemoryTokenStore>();
  return store;
}

// Refuses control bytes such as tab (0x09) and newline (0x0a). Bytes from 0x80 up pass, so UTF-8
// text is accepted; read as a signed char they would be negative and fail the first test.
bool printable(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// The token of a `token_set` request, checked before any store sees it.
Result<std::string> token_argument(const Request& request) {
  auto token = Args(request).text("token");
  if (!token) return std::unexpected(token.error());
  if (token->empty() || token->size() > kMaxToken || !printable(*token))
    return err_text("the token must be printable text of 1 to 4096 bytes");
  return std::string(*token);
}

// "token" is present in the answer even when there is none, as null.
Reply get_json(const std::optional<std::string>& token, TokenStore& store) {
  nlohmann::json out = {{"token", nullptr}, {"place", store.place()}};
  if (token) out["token"] = *token;
  return Reply::json(out);
}

Reply get_reply(TokenStore& store) {
  auto token = store.get();
  if (!token) return Reply::error(token.error());
  return get_json(*token, store);
}

// `stored` is the outcome of a finished `set`: after a fallback it is a success and the place
// reads "memory".
Reply set_reply(const Result<void>& stored, TokenStore& store) {
  if (!stored) return Reply::error(stored.error());
  return Reply::json(nlohmann::json{{"place", store.place()}});
}

Reply clear_reply(TokenStore& store) {
  if (auto cleared = store.clear(); !cleared) return Reply::error(cleared.error());
  return Reply::json_text("null");
}

Reply cmd_token_get(AppState&, const Request&) { return get_reply(token_store()); }

Reply cmd_token_set(AppState&, const Request& req) {
  auto token = token_argument(req);
  if (!token) return Reply::error(token.error());
  TokenStore& store = token_store();
  return set_reply(store.set(*token), store);
}

Reply cmd_token_clear(AppState&, const Request&) { return clear_reply(token_store()); }

constexpr Command kTokenCommands[] = {
    {"token_get", cmd_token_get},
    {"token_set", cmd_token_set},
    {"token_clear", cmd_token_clear},
};

}  // namespace

Result<std::optional<std::string>> MemoryTokenStore::get() {
  std::lock_guard hold(lock_);
  return token_;
}

Result<void> MemoryTokenStore::set(const std::string& token) {
  std::lock_guard hold(lock_);
  token_ = token;
  return {};
}

Result<void> MemoryTokenStore::clear() {
  std::lock_guard hold(lock_);
  token_.reset();
  return {};
}

std::unique_ptr<TokenStore> with_memory_fallback(std::unique_ptr<TokenStore> keyring) {
  return std::make_unique<FallbackTokenStore>(std::move(keyring));
}

TokenStore& token_store() { return *installed(); }

// Destroys the store it replaces, so references taken earlier from `token_store()` end here.
void install_token_store(std::unique_ptr<TokenStore> store) { installed() = std::move(store); }

std::span<const Command> token_commands() { return kTokenCommands; }

std::optional<Reply> serve_token_command(const Request& request, TokenStore& store) {
  if (request.name == "token_get") return get_reply(store);
  if (request.name == "token_set") {
    auto token = token_argument(request);
    if (!token) return Reply::error(token.error());
    return set_reply(store.set(*token), store);
  }
  if (request.name == "token_clear") return clear_reply(store);
  return std::nullopt;
}

// True means the name was recognised, not that the command succeeded: errors also go to `done`.
// `done` may run before this returns, since a store's default asynchronous calls answer at once.
// `store` is captured by reference and must live until it answers, while `done` is copied.
bool serve_token_command_async(const Request& request, TokenStore& store, const std::function<void(Reply)>& done) {
  if (request.name == "token_get") {
    store.get_async([&store, done](Result<std::optional<std::string>> token) {
      deliver(done, [&] { return token ? get_json(*token, store) : Reply::error(token.error()); }, "token_get");
    });
    return true;
  }
  if (request.name == "token_clear") {
    store.clear_async([done](Result<void> cleared) {
      deliver(done, [&] { return cleared ? Reply::json_text("null") : Reply::error(cleared.error()); }, "token_clear");
    });
    return true;
  }
  if (request.name != "token_set") return false;
  auto token = token_argument(request);
  if (!token) {
    // A refused token is answered here, without reaching the store.
    done(Reply::error(token.error()));
    return true;
  }
  store.set_async(*token, [&store, done](Result<void> stored) {
    deliver(done, [&] { return set_reply(stored, store); }, "token_set");
  });
  return true;
}

}  // namespace harvel
