// Pieces of the GTK shell that need no window: GTK's own texts following the
// interface language, and request bodies read whole or refused.
#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/gtk_parts.h"

namespace harvel {
namespace {

// GTK's own translation of one of its texts, as its dialogs show it.
std::string gtk_text(const char* text) { return g_dgettext("gtk30", text); }

TEST(GtkLanguage, GtkDialogsFollowTheInterfaceLanguage) {
  // As the program starts GTK (its locale and its catalogs); there is no display to open here.
  (void)gtk_init_check(nullptr, nullptr);
  gtk::prepare_language();
  struct Case {
    const char* lang;
    const char* cancel;  // GTK's "_Cancel" button
    GtkTextDirection direction;
  };
  const Case cases[] = {
      {"fr", "A_nnuler", GTK_TEXT_DIR_LTR},
      {"ar", "أ_لغِ", GTK_TEXT_DIR_RTL},
      {"en", "أ_لغِ", GTK_TEXT_DIR_RTL},  // not an interface language: nothing changes
      {"fr", "A_nnuler", GTK_TEXT_DIR_LTR},
  };
  for (const auto& c : cases) {
    gtk::follow_language(c.lang);
    EXPECT_EQ(gtk_text("_Cancel"), c.cancel) << c.lang;
    EXPECT_EQ(gtk_widget_get_default_direction(), c.direction) << c.lang;
  }
}

// A stream whose first read fails, as a request body cut by its sender.
GInputStream* failing_stream() {
  GInputStream* garbage = g_memory_input_stream_new_from_data("not a gzip stream", 17, nullptr);
  GConverter* gunzip = G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
  GInputStream* stream = g_converter_input_stream_new(garbage, gunzip);
  g_object_unref(gunzip);
  g_object_unref(garbage);
  return stream;
}

TEST(SchemeBody, AFailedReadRefusesTheRequestInsteadOfCuttingItsBody) {
  const std::string big(200000, 'x');  // several reads
  GInputStream* whole = g_memory_input_stream_new_from_data(big.data(), static_cast<gssize>(big.size()), nullptr);
  EXPECT_EQ(gtk::read_stream(whole), big);
  g_object_unref(whole);

  GInputStream* broken = failing_stream();
  auto body = gtk::read_stream(broken);
  g_object_unref(broken);
  ASSERT_FALSE(body) << "a read error was taken for the end of the body";
  EXPECT_TRUE(body.error().starts_with("the request body could not be read: ")) << body.error();
}

}  // namespace
}  // namespace harvel
