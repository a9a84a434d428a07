// Test builds only: the view printed by WebKit to a PDF file on A4 (or the paper
// $HARVEL_PRINT_PAPER names), with no dialog, so that a window test reads the
// pages paper would get.
#include <optional>
#include <string>
#include <utility>

#include "shell/c_callback.h"
#include "shell/gtk/gtk_parts.h"

namespace harvel::gtk {
namespace {

struct PrintJob {
  WebKitWebView* view;  // one reference, dropped with the job
  PrintDone done;
  std::optional<std::string> error;
};

}  // namespace

void print_to_pdf(WebKitWebView* view, const std::string& file, PrintDone done) {
  GError* uri_error = nullptr;
  char* uri = g_filename_to_uri(file.c_str(), nullptr, &uri_error);
  if (!uri) {
    const std::string text = uri_error->message;
    g_error_free(uri_error);
    done(view, text);
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  // GTK names its file printer in the interface language, from its own catalog.
  gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  GtkPageSetup* page = gtk_page_setup_new();
  // $HARVEL_PRINT_PAPER names another paper in GTK's names ("na_letter"), for a test of a shorter page.
  const char* paper_name = g_getenv("HARVEL_PRINT_PAPER");
  GtkPaperSize* paper = gtk_paper_size_new(paper_name && *paper_name ? paper_name : GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size_and_default_margins(page, paper);
  gtk_paper_size_free(paper);

  WebKitPrintOperation* op = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(op, settings);
  webkit_print_operation_set_page_setup(op, page);
  g_object_unref(settings);
  g_object_unref(page);

  auto* job = new PrintJob{WEBKIT_WEB_VIEW(g_object_ref(view)), std::move(done), std::nullopt};
  g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                     guard_c_callback("keeping a print's error", [&] {
                       static_cast<PrintJob*>(data)->error = error ? error->message : "print failed";
                     });
                   }),
                   job);
  // "finished" comes once, after "failed" when printing failed.
  g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
                     auto* job = static_cast<PrintJob*>(data);
                     guard_c_callback("reporting a print", [&] { job->done(job->view, job->error); });
                     g_object_unref(job->view);
                     delete job;
                     // WebKit may still be inside the operation's call: let go once it has returned.
                     g_idle_add_full(G_PRIORITY_DEFAULT, G_SOURCE_FUNC(+[](gpointer op) {
                                       g_object_unref(op);
                                       return G_SOURCE_REMOVE;
                                     }),
                                     op, nullptr);
                   }),
                   job);
  webkit_print_operation_print(op);
}

}  // namespace harvel::gtk
