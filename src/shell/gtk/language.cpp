// GTK's own texts (the print dialog, file choosers, the buttons GTK names) in
// the interface language, from GTK's translations (Debian's libgtk-3-common):
// gettext reads LANGUAGE at each lookup once told the catalogs changed.
#include <clocale>
#include <cstring>

#include "shell/gtk/gtk_parts.h"

// glibc's count of catalog changes; raising it makes gettext look again.
extern "C" int _nl_msg_cat_cntr;

namespace harvel::gtk {

void prepare_language() {
  // gettext ignores LANGUAGE under the plain C locale; C.UTF-8 keeps everything
  // else as it was and lets it through.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
    std::setlocale(LC_MESSAGES, "C.UTF-8");
}

void follow_language(std::string_view lang) {
  if (lang != "ar" && lang != "fr") return;
  g_setenv("LANGUAGE", lang == "ar" ? "ar_MA:ar" : "fr_FR:fr", TRUE);
  ++_nl_msg_cat_cntr;
  gtk_widget_set_default_direction(lang == "ar" ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

}  // namespace harvel::gtk
