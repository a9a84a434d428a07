// Native dialogs for the page: file choosers (GtkFileChooserNative) and message boxes.
// Each is modal and answered from its "response" signal; `done` runs exactly once,
// through `deliver`: no exception returns into GTK.
//
// Invariants:
//  1. Each dialog's pending record holds a reference of its own on the dialog
//     and is freed by the response handler's destroy notifier, never elsewhere.
//  2. A dialog that goes without a response (destroyed with its parent,
//     finalized) settles its call from that notifier with the cancel answer.
#include <string>
#include <utility>
#include <vector>

#include "shell/c_callback.h"
#include "shell/gtk/gtk_parts.h"

namespace harvel::gtk {
namespace {

using nlohmann::json;

std::string text_member(const json& args, const char* name, std::string fallback = {}) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool bool_member(const json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// Labels of the message box's buttons: a preset name or a list of labels.
std::vector<std::string> button_labels(const json& args) {
  auto it = args.find("buttons");
  if (it != args.end() && it->is_array()) {
    std::vector<std::string> labels;
    for (const auto& b : *it)
      if (b.is_string()) labels.push_back(b.get<std::string>());
    if (!labels.empty()) return labels;
  }
  std::string preset = it != args.end() && it->is_string() ? it->get<std::string>() : "Ok";
  if (preset == "OkCancel") return {"Ok", "Cancel"};
  if (preset == "YesNo") return {"Yes", "No"};
  if (preset == "YesNoCancel") return {"Yes", "No", "Cancel"};
  return {"Ok"};
}

// The page's language, when it sends it: the texts shown on the buttons, in
// their order (the answer keeps the button's own name), and a right-to-left box.
struct Localized {
  std::vector<std::string> labels;
  bool rtl = false;
};

Localized localized(const json& args) {
  auto it = args.find("localized");
  if (it == args.end() || !it->is_object()) return {};
  Localized out;
  if (auto labels = it->find("labels"); labels != it->end() && labels->is_array())
    for (const auto& l : *labels) out.labels.push_back(l.is_string() ? l.get<std::string>() : std::string());
  out.rtl = bool_member(*it, "rtl");
  return out;
}

// GTK keeps a direction per widget: mirror the box and everything inside it.
void set_direction_deep(GtkWidget* widget, GtkTextDirection direction) {
  gtk_widget_set_direction(widget, direction);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer dir) { set_direction_deep(child, GtkTextDirection(GPOINTER_TO_INT(dir))); },
        GINT_TO_POINTER(direction));
}

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Closing a message box without a button counts as its last button (Cancel or No).
struct PendingMessage {
  std::function<void(Reply)> done;  // empty once answered
  std::vector<std::string> labels;
  GtkWidget* dialog = nullptr;  // our reference
};

// A chooser closed without a choice answers null.
struct PendingChooser {
  std::function<void(Reply)> done;  // empty once answered
  GtkFileChooserNative* native = nullptr;  // our reference
  bool multiple = false;
};

// Answers a pending call from a GTK callback, once: later answers are dropped.
template <class Pending, class Compute>
void answer(Pending* p, Compute&& compute, const char* where) noexcept {
  auto done = std::exchange(p->done, nullptr);
  if (done) deliver(done, std::forward<Compute>(compute), where);
}

void release_message(gpointer data, GClosure*) {
  auto* p = static_cast<PendingMessage*>(data);
  GtkWidget* dialog = p->dialog;
  answer(p, [p] { return Reply::json(json(p->labels.back())); }, "closing a message box");
  delete p;
  g_object_unref(dialog);
}

void release_chooser(gpointer data, GClosure*) {
  // Runs as the chooser is finalized: our reference is already gone.
  auto* p = static_cast<PendingChooser*>(data);
  answer(p, [] { return Reply::json(json(nullptr)); }, "closing a file chooser");
  delete p;
}

void add_filters(GtkFileChooser* chooser, const json& args) {
  auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_member(f, "name").c_str());
    if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array())
      for (const auto& e : *ext)
        if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void set_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  gchar* dir = g_path_get_dirname(path.c_str());
  gchar* base = g_path_get_basename(path.c_str());
  if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
  if (saving) gtk_file_chooser_set_current_name(chooser, base);
  g_free(dir);
  g_free(base);
}

class NativeDialogs final : public DialogService {
 public:
  explicit NativeDialogs(GtkWindow* parent) : parent_(parent) {}

  void show(DialogKind kind, const json& args, std::function<void(Reply)> done) override {
    if (!args.is_object()) return done(Reply::error("dialog options must be an object"));
    if (kind == DialogKind::message) return show_message(args, std::move(done));
    show_chooser(kind, args, std::move(done));
  }

 private:
  void show_message(const json& args, std::function<void(Reply)> done) {
    auto labels = button_labels(args);
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               message_type(text_member(args, "kind")), GTK_BUTTONS_NONE, "%s",
                               text_member(args, "message").c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), text_member(args, "title", "Harvel Farm").c_str());
    const Localized shown = localized(args);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const bool has_text = i < shown.labels.size() && !shown.labels[i].empty();
      const std::string& text = has_text ? shown.labels[i] : labels[i];
      gtk_dialog_add_button(GTK_DIALOG(dialog), text.c_str(), static_cast<gint>(i));
    }
    if (shown.rtl) set_direction_deep(dialog, GTK_TEXT_DIR_RTL);
    auto* pending = new PendingMessage{std::move(done), std::move(labels), GTK_WIDGET(g_object_ref(dialog))};
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                            auto* p = static_cast<PendingMessage*>(data);
                            answer(
                                p,
                                [p, response] {
                                  std::size_t i = response >= 0 && std::size_t(response) < p->labels.size()
                                                      ? std::size_t(response)
                                                      : p->labels.size() - 1;
                                  return Reply::json(json(p->labels[i]));
                                },
                                "answering a message box");
                            gtk_widget_destroy(GTK_WIDGET(d));  // its notifier frees `p`
                          }),
                          pending, release_message, GConnectFlags(0));
    gtk_widget_show(dialog);
  }

  void show_chooser(DialogKind kind, const json& args, std::function<void(Reply)> done) {
    const bool saving = kind == DialogKind::save;
    const bool folder = !saving && bool_member(args, "directory");
    GtkFileChooserAction action = saving ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
    // The page sends its own texts for the accept and cancel buttons.
    const Localized shown = localized(args);
    const std::string accept =
        !shown.labels.empty() && !shown.labels[0].empty() ? shown.labels[0] : (saving ? "_Save" : "_Open");
    const std::string cancel = shown.labels.size() > 1 && !shown.labels[1].empty() ? shown.labels[1] : "_Cancel";
    GtkFileChooserNative* native = gtk_file_chooser_native_new(text_member(args, "title").c_str(), parent_, action,
                                                               accept.c_str(), cancel.c_str());
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
    const bool multiple = !saving && bool_member(args, "multiple");
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    add_filters(chooser, args);
    set_default_path(chooser, text_member(args, "defaultPath"), saving);

    auto* pending = new PendingChooser{std::move(done), native, multiple};
    g_signal_connect_data(native, "response", G_CALLBACK(+[](GtkNativeDialog*, gint response, gpointer data) {
                            auto* p = static_cast<PendingChooser*>(data);
                            answer(
                                p,
                                [p, response] {
                                  json chosen = nullptr;
                                  if (response != GTK_RESPONSE_ACCEPT) return Reply::json(chosen);
                                  GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(p->native));
                                  json paths = json::array();
                                  try {
                                    for (GSList* n = names; n; n = n->next)
                                      paths.push_back(static_cast<char*>(n->data));
                                  } catch (...) {
                                    g_slist_free_full(names, g_free);
                                    throw;
                                  }
                                  g_slist_free_full(names, g_free);
                                  if (p->multiple) chosen = paths;
                                  else if (!paths.empty()) chosen = paths[0];
                                  return Reply::json(chosen);
                                },
                                "answering a file chooser");
                            g_object_unref(p->native);  // finalized once the signal ends; its notifier frees `p`
                          }),
                          pending, release_chooser, GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  }

  GtkWindow* parent_;
};

class CancelledDialogs final : public DialogService {
 public:
  void show(DialogKind kind, const json& args, std::function<void(Reply)> done) override {
    if (kind != DialogKind::message) return done(Reply::json(json(nullptr)));
    done(Reply::json(json(button_labels(args.is_object() ? args : json::object()).back())));
  }
};

}  // namespace

std::unique_ptr<DialogService> native_dialogs(GtkWindow* parent) { return std::make_unique<NativeDialogs>(parent); }
std::unique_ptr<DialogService> cancelled_dialogs() { return std::make_unique<CancelledDialogs>(); }

}  // namespace harvel::gtk
