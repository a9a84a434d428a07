// The application's identity, its one window and its embedded files.
#include "app/startup.h"
#include "shell/shell.h"

namespace harvel {

ShellContext build_context() {
  ShellContext context{
      .identity = {.product_name = "Harvel Farm", .version = "0.3.0", .identifier = kAppIdentifier},
      .window = {.label = "main",
                 .title = "Harvel Farm",
                 .entry_url = "harvel://localhost/index.html",
                 .width = 1360,
                 .height = 860,
                 .min_width = 1024,
                 .min_height = 680,
                 .maximized = true},
      .files = EmbeddedFileSet(embedded_files()),
  };
  // The set must hold the entry document and every file must unpack.
  if (!context.files.find("/index.html")) throw std::runtime_error("the entry document is not embedded");
  return context;
}

}  // namespace harvel
