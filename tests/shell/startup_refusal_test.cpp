// The words of a refused start, from the front end's dictionaries carried in the
// embedded files: in the language last used, else in both.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "shell/startup_refusal.h"

namespace harvel {
namespace {

// Arabic paragraphs open with a right-to-left mark: they start with a Latin name.
const std::string kAr = "\u200FHarvel Farm مفتوح مسبقا على هذا الحاسوب بهذا المجلد: أغلق النافذة الأخرى ثم أعد المحاولة.";
const std::string kFr =
    "Harvel Farm est déjà ouvert sur cet ordinateur avec ce dossier : fermez l'autre fenêtre, puis réessayez.";

TEST(StartupRefusal, SpeaksTheLanguageLastUsedElseBoth) {
  const EmbeddedFileSet files(embedded_files());
  const std::string second = std::string(kSecondCopyError) + " /home/u/.local/share/app.harvel.farm";
  const std::string os = "Permission denied (os error 13)";
  struct Case {
    std::string error;
    std::optional<std::string> lang;
    StartupRefusal shown;
  };
  const Case cases[] = {
      {second, "fr", {kFr, second, "Fermer", false}},
      {second, "ar", {kAr, second, "\u200Fإغلاق", true}},
      {second, std::nullopt, {kAr + "\n\n" + kFr, second, "\u200Fإغلاق / Fermer", false}},
      {second, "en", {kAr + "\n\n" + kFr, second, "\u200Fإغلاق / Fermer", false}},
      // No translation for the system's own text: it is shown as it is.
      {os, "fr", {os, "", "Fermer", false}},
      {os, std::nullopt, {os, "", "\u200Fإغلاق / Fermer", false}},
  };
  for (const auto& c : cases) {
    const StartupRefusal shown = startup_refusal(files, c.error, c.lang);
    const std::string where = c.error + " / " + c.lang.value_or("(none)");
    EXPECT_EQ(shown.message, c.shown.message) << where;
    EXPECT_EQ(shown.details, c.shown.details) << where;
    EXPECT_EQ(shown.close, c.shown.close) << where;
    EXPECT_EQ(shown.rtl, c.shown.rtl) << where;
  }
}

TEST(StartupRefusal, WithoutItsTextsKeepsTheHostsOwnWords) {
  const EmbeddedFileSet none(std::span<const EmbeddedFile>{});
  const std::string second = std::string(kSecondCopyError) + " /data";
  const StartupRefusal shown = startup_refusal(none, second, "fr");
  EXPECT_EQ(shown.message, second);
  EXPECT_EQ(shown.details, "");
  EXPECT_EQ(shown.close, "Close");
}

}  // namespace
}  // namespace harvel
