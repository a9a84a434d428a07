/*
 * Keeps one site token in the Secret Service, through blocking calls and through calls that answer
 * later. Both kinds use the same schema and the same "purpose" attribute, so a token stored by one
 * is found by the other. An asynchronous call moves its continuation to the heap and hands it to
 * libsecret as user data; the finishing callback takes it back and passes it the outcome. Errors
 * from libsecret become text and are freed on the way.
 */
#include "shell/gtk/secret_store.h"

#include <libsecret/secret.h>

#include <functional>
#include <memory>

#include "shell/c_callback.h"

namespace harvel::gtk {
namespace {

// Built on the first call and kept until the program ends, so the pointer given to libsecret stays
// valid.
const SecretSchema* schema() {
  static const SecretSchema kSchema = [] {
    SecretSchema s{};  // the reserved members, and the attribute list's end, stay zero
    // With SECRET_SCHEMA_NONE the name is part of what a lookup matches: after a change of name,
    // tokens already stored are no longer found.
    s.name = "org.harvel.Farm.SiteToken";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &kSchema;
}

constexpr const char* kPurpose = "site-token";

// Takes ownership of `error`; gives its text.
std::string take_error(GError* error) {
  // The text is copied first, since freeing the error frees its message too.
  std::string text = error->message ? error->message : "Secret Service error";
  g_error_free(error);
  return text;
}

// A finished store or clear: its error, if any (taken over).
Result<void> done_or_error(GError* error) {
  if (error) return err_text(take_error(error));
  return {};
}

class SecretTokenStore final : public TokenStore {
 public:
  Result<std::optional<std::string>> get() override {
    GError* error = nullptr;
    // The final nullptr ends the variable list of attribute names and values.
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return err_text(take_error(error));
    // No error and no secret means nothing is stored: a success holding an empty optional,
    // distinct from a failure.
    if (!secret) return std::optional<std::string>{};
    std::string token = secret;
    secret_password_free(secret);
    return token;
  }

  Result<void> set(const std::string& token) override {
    GError* error = nullptr;
    // An item with the same attributes is replaced, so storing again leaves one token.
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Harvel Farm: site account", token.c_str(),
                               nullptr, &error, "purpose", kPurpose, nullptr);
    return done_or_error(error);
  }

  Result<void> clear() override {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "purpose", kPurpose, nullptr);
    // The call's own FALSE also covers "no item matched", so only the error decides and clearing
    // an absent token succeeds.
    return done_or_error(error);
  }

  // A locked keyring asks for its password: each call runs in the background
  // and answers on the main loop, so the window keeps drawing meanwhile.
  void get_async(std::function<void(Result<std::optional<std::string>>)> done) override {
    secret_password_lookup(schema(), nullptr, &SecretTokenStore::looked_up, pending(std::move(done)), "purpose",
                           kPurpose, nullptr);
  }

  void set_async(const std::string& token, std::function<void(Result<void>)> done) override {
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, "Harvel Farm: site account", token.c_str(), nullptr,
                          &SecretTokenStore::finished<secret_password_store_finish>, pending(std::move(done)),
                          "purpose", kPurpose, nullptr);
  }

  void clear_async(std::function<void(Result<void>)> done) override {
    secret_password_clear(schema(), nullptr, &SecretTokenStore::finished<secret_password_clear_finish>,
                          pending(std::move(done)), "purpose", kPurpose, nullptr);
  }

  std::string_view place() override { return "keyring"; }

 private:
  template <class Answer>
  using Done = std::function<void(Answer)>;

  template <class Answer>
  static gpointer pending(Done<Answer> done) {
    // Ownership passes through a raw pointer; `answer` must get it back exactly once, with the
    // same Answer type, or the cast there is wrong.
    return new Done<Answer>(std::move(done));
  }

  // Takes back the continuation handed to libsecret and gives it the answer.
  template <class Answer, class Finish>
  static void answer(gpointer data, Finish&& finish, const char* where) noexcept {
    std::unique_ptr<Done<Answer>> done(static_cast<Done<Answer>*>(data));
    deliver(*done, std::forward<Finish>(finish), where);
  }

  static void looked_up(GObject*, GAsyncResult* result, gpointer data) {
    answer<Result<std::optional<std::string>>>(
        data,
        [result]() -> Result<std::optional<std::string>> {
          GError* error = nullptr;
          gchar* secret = secret_password_lookup_finish(result, &error);
          if (error) return err_text(take_error(error));
          if (!secret) return std::optional<std::string>{};
          // The owner frees libsecret's buffer even if copying it into the string throws.
          std::unique_ptr<gchar, void (*)(gchar*)> owned(secret, secret_password_free);
          return std::optional<std::string>(owned.get());
        },
        "reading the site token");
  }

  // The end of a store or a clear; nothing to forget is no error.
  template <gboolean (*finish)(GAsyncResult*, GError**)>
  static void finished(GObject*, GAsyncResult* result, gpointer data) {
    answer<Result<void>>(
        data,
        [result] {
          GError* error = nullptr;
          // The finish function is a template argument because the user data already carries the
          // continuation.
          finish(result, &error);
          return done_or_error(error);
        },
        "changing the site token");
  }
};

}  // namespace

std::unique_ptr<TokenStore> secret_token_store() { return std::make_unique<SecretTokenStore>(); }

}  // namespace harvel::gtk
