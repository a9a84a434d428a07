// The dialog service the page may call: exactly message, open and save, named
// "plugin:dialog|message", "|open" and "|save" in the bridge's list.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/command.h"

namespace harvel {

enum class DialogKind { message, open, save };

// Shows one dialog and calls `done` exactly once with its answer (a JSON reply),
// possibly later, from the service's own thread of control.
class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual void show(DialogKind kind, const nlohmann::json& args, std::function<void(Reply)> done) = 0;
};

}  // namespace harvel
