// The program's entry: builds the shell's context on a start-up thread with an
// 8 MiB stack, builds the desktop application and runs its event loop.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/command_table.h"
#include "app/run_event.h"
#include "app/startup.h"
#include "app/ui_lang.h"
#include "shell/shell.h"

namespace harvel {
namespace {

constexpr std::size_t kStartupStack = 8 * 1024 * 1024;

// Shared by the two threads: the start-up thread fills it and the caller reads it after the join.
// An empty `context` means the build failed.
struct StartupJob {
  std::optional<ShellContext> context;
};

void* build_on_startup_thread(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  // No exception may leave a thread's start function, as that would end the process. A failure is
  // printed where it has a text, and the caller learns of it from the empty `context`.
  try {
    job->context = build_context();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
  }
  return nullptr;
}

// The window configuration and the embedded files, built on their own thread.
ShellContext build_context_on_startup_thread() {
  StartupJob job;
  pthread_attr_t attr;
  pthread_t thread;
  // The order matters: the attributes must be initialised before the stack size is set, and both
  // must be done before the thread is created. The first failure skips the rest.
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kStartupStack) != 0 ||
      pthread_create(&thread, &attr, build_on_startup_thread, &job) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(101);
  }
  pthread_attr_destroy(&attr);
  // `job` lives on this function's stack, so the thread must have finished before it is read or
  // goes out of scope.
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated context failed during creation\n");
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

// Start-up failures, here or in building the context, end with exit code 101; otherwise the code
// is what run() returns. The last_lang hook gets no AppState, so it works out the data directory
// itself, while lang_set takes it from the state.
int run_app(int argc, char** argv) {
  ShellHooks hooks{
      .setup = [] { return setup_app(); },
      .on_run_event = [](AppState& state, RunEvent event) { on_run_event(state, event); },
      .last_lang = [] { return stored_ui_lang(choose_data_dir(system_data_dir_inputs())); },
      .lang_set =
          [](AppState& state, const std::string& lang) {
            // A failed store is only reported; the hook still returns normally.
            if (auto stored = store_ui_lang(state.data_dir, lang); !stored)
              std::fprintf(stderr, "the interface language is not kept for the next start: %s\n",
                           stored.error().c_str());
          },
  };
  ShellContext context = build_context_on_startup_thread();
  auto app = build_shell_app(std::move(context), std::move(hooks), argc, argv);
  if (!app) {
    std::fprintf(stderr, "error while building the farm app: %s\n", app.error().c_str());
    return 101;
  }
  return (*app)->run();
}

}  // namespace harvel

int main(int argc, char** argv) { return harvel::run_app(argc, argv); }
