// The site token in the Secret Service (libsecret), under one fixed item.
#pragma once

#include <memory>

#include "shell/token_store.h"

namespace harvel::gtk {

// Every call fails with libsecret's text when no Secret Service answers.
std::unique_ptr<TokenStore> secret_token_store();

}  // namespace harvel::gtk
