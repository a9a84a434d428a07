#include "shell/gtk/secret_store.h"

#include <libsecret/secret.h>

#include <functional>
#include <memory>

namespace harvel::gtk {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = [] {
    SecretSchema s{};  // the reserved members, and the attribute list's end, stay zero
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
  std::string text = error->message ? error->message : "Secret Service error";
  g_error_free(error);
  return text;
}

class SecretTokenStore final : public TokenStore {
 public:
  Result<std::optional<std::string>> get() override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return err_text(take_error(error));
    if (!secret) return std::optional<std::string>{};
    std::string token = secret;
    secret_password_free(secret);
    return token;
  }

  // The keyring may ask for its password: the store runs in the background and
  // answers on the main loop, so the window keeps drawing.
  void set_async(const std::string& token, std::function<void(Result<void>)> done) override {
    auto* pending = new std::function<void(Result<void>)>(std::move(done));
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, "Harvel Farm: site account", token.c_str(), nullptr,
                          &SecretTokenStore::stored, pending, "purpose", kPurpose, nullptr);
  }

  Result<void> set(const std::string& token) override {
    GError* error = nullptr;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Harvel Farm: site account", token.c_str(),
                               nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return err_text(take_error(error));
    return {};
  }

  Result<void> clear() override {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) return err_text(take_error(error));
    return {};
  }

  std::string_view place() override { return "keyring"; }

 private:
  static void stored(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(Result<void>)>> done(static_cast<std::function<void(Result<void>)>*>(data));
    GError* error = nullptr;
    secret_password_store_finish(result, &error);
    if (error) return (*done)(err_text(take_error(error)));
    (*done)(Result<void>{});
  }
};

}  // namespace

std::unique_ptr<TokenStore> secret_token_store() { return std::make_unique<SecretTokenStore>(); }

}  // namespace harvel::gtk
