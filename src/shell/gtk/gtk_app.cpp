// The GTK 3 + WebKitGTK application: one window "main" with its web view on
// harvel://localhost/, the start-up hook once the window exists, the exit event
// after the loop ends.
//
// Ownership: the app owns the context, the data manager and the content
// manager (one reference each, dropped in its destructor); the window owns the view.
// Every handler given `this` is disconnected in the destructor, from each object
// still alive (the window and the automation sessions are watched by weak pointers).
#include <cstdio>
#include <cstdlib>
#include <list>
#include <optional>
#include <string>

#include "shell/c_callback.h"
#include "shell/gtk/gtk_parts.h"
#include "shell/gtk/secret_store.h"
#include "shell/shell.h"
#include "shell/startup_refusal.h"

// The window icon, a PNG compiled in from icons/.
extern "C" const unsigned char harvel_window_icon_png[];
extern "C" const unsigned long harvel_window_icon_png_size;

namespace harvel {
namespace {

// Folders of the web view's own data: local, persistent, apart from the data folder.
std::string web_data_dir(const std::string& id) {
  return std::string(g_get_user_state_dir()) + "/" + id + "/webview";
}
std::string web_cache_dir(const std::string& id) {
  return std::string(g_get_user_cache_dir()) + "/" + id + "/webview";
}

class GtkShellApp final : public ShellApp {
 public:
  GtkShellApp(ShellContext context, ShellHooks hooks, bool automation)
      : context_(std::move(context)), hooks_(std::move(hooks)), automation_(automation) {}

  ~GtkShellApp() override {
    if (window_) {
      g_signal_handlers_disconnect_by_data(window_, this);
      g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }
    for (auto& session : sessions_) {
      if (!session) continue;
      g_signal_handlers_disconnect_by_data(session, this);
      g_object_remove_weak_pointer(G_OBJECT(session), reinterpret_cast<gpointer*>(&session));
    }
    if (content_) {
      g_signal_handlers_disconnect_by_data(content_, this);
      webkit_user_content_manager_unregister_script_message_handler(content_, "pageLang");
#ifdef HARVEL_AUTOMATION
      if (automation_) webkit_user_content_manager_unregister_script_message_handler(content_, "harvelPrint");
#endif
      g_object_unref(content_);
    }
    if (web_context_) {
      g_signal_handlers_disconnect_by_data(web_context_, this);
      g_object_unref(web_context_);
    }
    if (data_manager_) g_object_unref(data_manager_);
  }

  GtkShellApp(const GtkShellApp&) = delete;
  GtkShellApp& operator=(const GtkShellApp&) = delete;

  void build() {
    const std::string& id = context_.identity.identifier;
    data_manager_ = webkit_website_data_manager_new("base-data-directory", web_data_dir(id).c_str(),
                                                    "base-cache-directory", web_cache_dir(id).c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
    server_.files = &context_.files;
    server_.gate = {new_run_key(), "harvel://localhost"};
    gtk::register_scheme(web_context_, &server_);

    content_ = webkit_user_content_manager_new();
    const char* allow[] = {"harvel://*/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        page_bridge_script("harvel://localhost", server_.gate.key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    // The page names its language when it changes; the web view's own texts
    // and formats (date fields, spelling) follow it.
    g_signal_connect(content_, "script-message-received::pageLang",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                       JSCValue* value = webkit_javascript_result_get_js_value(result);
                       if (!jsc_value_is_string(value)) return;
                       char* lang = jsc_value_to_string(value);
                       guard_c_callback("following the page's language",
                                        [&] { static_cast<GtkShellApp*>(self)->page_lang(lang); });
                       g_free(lang);
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler(content_, "pageLang");
#ifdef HARVEL_AUTOMATION
    if (automation_) {
      enable_automation();
      route_print_to_files();
    }
#endif
  }

  // "ar" or "fr" (anything else is ignored): the web view's own texts and
  // formats, GTK's dialogs, and the language of the next start's first words.
  void page_lang(const std::string& lang) {
    if (lang != "ar" && lang != "fr") return;
    follow_lang(lang);
    if (state_ && hooks_.lang_set) hooks_.lang_set(*state_, lang);
  }

  // Arabic of Morocco or French of France first.
  void follow_lang(const std::string& lang) {
    const char* const ar[] = {"ar-MA", "ar", nullptr};
    const char* const fr[] = {"fr-FR", "fr", nullptr};
    webkit_web_context_set_preferred_languages(web_context_, lang == "ar" ? ar : fr);
    gtk::follow_language(lang);
  }

  int run() override {
    const auto last_lang = hooks_.last_lang ? hooks_.last_lang() : std::nullopt;
    if (last_lang == "ar" || last_lang == "fr") follow_lang(*last_lang);
    create_window();
    auto state = hooks_.setup();
    if (!state) {
      refuse_start(state.error(), last_lang);
      return 1;
    }
    state_ = std::move(*state);
    server_.state = state_.get();
    webkit_web_view_load_uri(view_, context_.window.entry_url.c_str());
    gtk_main();
    hooks_.on_run_event(*state_, RunEvent::exit);
    return 0;
  }

 private:
  void create_window() {
    const WindowConfig& w = context_.window;
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(window_), w.label.c_str());
    gtk_window_set_title(window_, w.title.c_str());
    gtk_window_set_default_size(window_, w.width, w.height);
    GdkGeometry min{};
    min.min_width = w.min_width;
    min.min_height = w.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &min, GDK_HINT_MIN_SIZE);
    set_icon();
    if (w.maximized) gtk_window_maximize(window_);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation_);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content_, "settings", settings, "is-controlled-by-automation",
                                         automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    gtk::keep_navigation_inside(view_, window_);
    gtk::take_back_button(view_);
    dialogs_ = automation_ ? gtk::cancelled_dialogs() : gtk::native_dialogs(window_);
    server_.dialogs = dialogs_.get();
    // The page closing itself (or the driver ending its session) closes the window.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                       auto* app = static_cast<GtkShellApp*>(self);
                       guard_c_callback("the window's closing", [app] {
                         if (app->state_) app->hooks_.on_run_event(*app->state_, RunEvent::exit_requested);
                       });
                       return FALSE;  // never vetoed
                     }),
                     this);
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  // Started from a desktop there is no terminal: the refusal is said in the
  // window too, in the language the user last saw.
  void refuse_start(const std::string& error, const std::optional<std::string>& lang) {
    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", error.c_str());
    const StartupRefusal shown = startup_refusal(context_.files, error, lang);
    // Each on one line, as a JSON string, whatever the text holds.
    const auto one_line = [](const std::string& text) {
      return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::fprintf(stderr, "harvel: the window says: %s\n", one_line(shown.message).c_str());
    if (!shown.details.empty()) std::fprintf(stderr, "harvel: its details: %s\n", one_line(shown.details).c_str());
    GtkWidget* dialog = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                               shown.message.c_str());
    if (!shown.details.empty())
      gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", shown.details.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), shown.close.c_str(), GTK_RESPONSE_CLOSE);
    gtk_window_set_title(GTK_WINDOW(dialog), context_.window.title.c_str());
    gtk_widget_set_direction(dialog, shown.rtl ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }

  void set_icon() {
    GInputStream* stream = g_memory_input_stream_new_from_data(harvel_window_icon_png,
                                                               static_cast<gssize>(harvel_window_icon_png_size), nullptr);
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr)) {
      gtk_window_set_icon(window_, icon);
      g_object_unref(icon);
    }
    g_object_unref(stream);
  }

#ifdef HARVEL_AUTOMATION
  // Test builds only: WebKitWebDriver drives this same window and view.
  void enable_automation() {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* app = static_cast<GtkShellApp*>(self);
                       app->watch_session(session);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, app->context_.identity.product_name.c_str());
                       webkit_application_info_set_version(info, 0, 3, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                                          return static_cast<GtkShellApp*>(s)->view_;
                                        }),
                                        app);
                     }),
                     this);
  }

  void watch_session(WebKitAutomationSession* session) {
    auto& kept = sessions_.emplace_back(session);
    g_object_add_weak_pointer(G_OBJECT(session), reinterpret_cast<gpointer*>(&kept));
  }

  // A view under WebDriver never emits "print" for the page's window.print(),
  // and the print dialog would hold the driver: the page's print requests
  // come here as messages instead and are printed by WebKit to PDF files
  // $HARVEL_PRINT_DIR/print-1.pdf, print-2.pdf… The page's window.harvelPrints
  // is the number of the last print finished; window.harvelPrintError says why one failed.
  void route_print_to_files() {
    const char* allow[] = {"harvel://*/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        "window.print = () => window.webkit.messageHandlers.harvelPrint.postMessage(null);",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_, "script-message-received::harvelPrint",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
                       guard_c_callback("printing to a file", [self] { static_cast<GtkShellApp*>(self)->print_to_file(); });
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler(content_, "harvelPrint");
  }

  void print_to_file() {
    const int n = ++prints_;
    const char* dir = g_getenv("HARVEL_PRINT_DIR");
    if (!dir || !*dir) {
      report_print(view_, n, "HARVEL_PRINT_DIR is not set");
      return;
    }
    gtk::print_to_pdf(view_, std::string(dir) + "/print-" + std::to_string(n) + ".pdf",
                      [n](WebKitWebView* view, const std::optional<std::string>& error) { report_print(view, n, error); });
  }

  static void report_print(WebKitWebView* view, int n, const std::optional<std::string>& error) {
    if (error) g_printerr("harvel: print %d failed: %s\n", n, error->c_str());
    const std::string script =
        error ? "window.harvelPrintError = " + nlohmann::json(*error).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";"
              : "window.harvelPrints = " + std::to_string(n) + ";";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
#endif

  ShellContext context_;
  ShellHooks hooks_;
  bool automation_;
  WebKitWebsiteDataManager* data_manager_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<DialogService> dialogs_;
  gtk::SchemeServer server_;
  std::shared_ptr<AppState> state_;
  // Sessions connected to `this`, each cleared by GObject when it goes; a list
  // keeps their addresses stable for the weak pointers.
  std::list<WebKitAutomationSession*> sessions_;
#ifdef HARVEL_AUTOMATION
  int prints_ = 0;
#endif
};

// What a person starting the program without a usable screen needs to know.
std::string no_display_text() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string where;
  if (x11 && *x11) where = std::string("DISPLAY=") + x11;
  if (wayland && *wayland) where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  if (where.empty())
    return "the window could not be shown: no display is set (DISPLAY and WAYLAND_DISPLAY are empty); "
           "start the program from a desktop session";
  return "the window could not be shown: the display " + where + " did not answer";
}

}  // namespace

Result<std::unique_ptr<ShellApp>> build_shell_app(ShellContext context, ShellHooks hooks, int argc, char** argv) {
  bool automation = false;
#ifdef HARVEL_AUTOMATION
  for (int i = 1; i < argc; ++i) automation = automation || std::string(argv[i]) == "--automation";
#endif
  if (!gtk_init_check(&argc, &argv)) return err_text(no_display_text());
  gtk::prepare_language();
  install_token_store(with_memory_fallback(gtk::secret_token_store()));
  auto app = std::make_unique<GtkShellApp>(std::move(context), std::move(hooks), automation);
  app->build();
  return std::unique_ptr<ShellApp>(std::move(app));
}

}  // namespace harvel
