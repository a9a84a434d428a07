// Pieces of the GTK shell shared between its files; included only inside src/shell/gtk.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/dialogs.h"
#include "shell/embedded_files.h"
#include "shell/ipc.h"

namespace harvel::gtk {

// Serves harvel://localhost/: the embedded files on GET, the invoke bridge on POST.
struct SchemeServer {
  const EmbeddedFileSet* files = nullptr;
  IpcGate gate;
  AppState* state = nullptr;  // null until the start-up hook has run
  DialogService* dialogs = nullptr;
};
void register_scheme(WebKitWebContext* context, SchemeServer* server);

// The whole of a request body, or the read's error text: a failed read is never
// taken for the end of the body.
Result<std::string> read_stream(GInputStream* stream);

// Native dialogs, modal to `parent`, answered from their "response" signal.
std::unique_ptr<DialogService> native_dialogs(GtkWindow* parent);
// Every dialog answers as cancelled (automation builds: no one is there to answer).
std::unique_ptr<DialogService> cancelled_dialogs();

// Called once after GTK started, before any other thread: lets a language be chosen later.
void prepare_language();
// GTK's own dialogs and texts follow "ar" or "fr" from now on (anything else is ignored).
void follow_language(std::string_view lang);

// Keeps the view inside harvel://; http(s) links open in the system browser.
void keep_navigation_inside(WebKitWebView* view, GtkWindow* window);
// The mouse's back button (X button 8) takes the page's back step instead of acting as a click.
void take_back_button(WebKitWebView* view);

#ifdef HARVEL_AUTOMATION
// Called once a print has ended: the view printed and, when it failed, why.
using PrintDone = std::function<void(WebKitWebView*, const std::optional<std::string>&)>;
// Test builds only: prints the view to the PDF file `file` on A4, with no dialog.
void print_to_pdf(WebKitWebView* view, const std::string& file, PrintDone done);
#endif

}  // namespace harvel::gtk
