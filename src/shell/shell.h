// The whole interface between the host and a desktop shell: what the host
// hands over at start-up (identity, window, embedded files, hooks) and the
// application that runs the event loop. Only shell backends include toolkits.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/app_state.h"
#include "lib/errors.h"
#include "app/run_event.h"
#include "shell/embedded_files.h"

namespace harvel {

struct AppIdentity {
  std::string product_name;  // also the window title
  std::string version;
  std::string identifier;    // names the per-user folders
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string entry_url;  // the entry document on the private scheme
  int width = 0;          // restored size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool maximized = false;
};

// What the start-up thread builds and the shell takes when the application is built.
struct ShellContext {
  AppIdentity identity;
  WindowConfig window;
  EmbeddedFileSet files;
};

// Built on the start-up thread; throws only on an internal fault.
ShellContext build_context();

struct ShellHooks {
  // Called once on the main thread after the window exists, before any request is served.
  std::function<Result<std::shared_ptr<AppState>>()> setup;
  // Called on the main thread for run events; the exit event comes once, after the loop ends.
  std::function<void(AppState&, RunEvent)> on_run_event;
  // The interface language last used ("ar", "fr"), read before `setup`; none when unknown.
  std::function<std::optional<std::string>()> last_lang;
  // The page set its language ("ar" or "fr"): kept for the next start.
  std::function<void(AppState&, const std::string&)> lang_set;
};

class ShellApp {
 public:
  virtual ~ShellApp() = default;
  // Runs the event loop; returns the process's exit status once the exit event was handled.
  virtual int run() = 0;
};

// The platform's application, or the toolkit's error text.
Result<std::unique_ptr<ShellApp>> build_shell_app(ShellContext context, ShellHooks hooks, int argc, char** argv);

}  // namespace harvel
