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

// The folder sits in a left-to-right isolate: a path inside an Arabic sentence keeps its order.
std::string isolated(const std::string& path) { return "\u2066" + path + "\u2069"; }
std::string folder_fr(const std::string& path) {
  return "Harvel Farm ne peut pas créer le dossier " + isolated(path) +
         " ni y écrire : vérifiez que le disque est branché, qu'il n'est ni plein ni en lecture seule et que vous "
         "avez le droit d'écrire dans ce dossier, puis relancez le programme.";
}
std::string folder_ar(const std::string& path) {
  return "\u200Fتعذّر على Harvel Farm إنشاء المجلد " + isolated(path) +
         " أو الكتابة فيه: تأكد أن القرص موصول وأنه غير ممتلئ وليس للقراءة فقط، وأن لك حق الكتابة في هذا المجلد، ثم أعد "
         "تشغيل البرنامج.";
}
const std::string kDataDir = "/home/u/.local/share/app.harvel.farm";
const std::string kFrFolder = folder_fr(kDataDir);
const std::string kArFolder = folder_ar(kDataDir);

TEST(StartupRefusal, SpeaksTheLanguageLastUsedElseBoth) {
  const EmbeddedFileSet files(embedded_files());
  const std::string second = std::string(kSecondCopy) + kDataDir;
  const std::string unwritable = std::string(kFolderUnwritable) + kDataDir + ": Permission denied (os error 13)";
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
      // A folder that cannot be written: named in the sentence, the system's reason as details.
      {unwritable, "fr", {kFrFolder, "Permission denied (os error 13)", "Fermer", false}},
      {unwritable, "ar", {kArFolder, "Permission denied (os error 13)", "\u200Fإغلاق", true}},
      {unwritable, std::nullopt, {kArFolder + "\n\n" + kFrFolder, "Permission denied (os error 13)", "\u200Fإغلاق / Fermer", false}},
      // The reason is what follows the last ": ", so a folder may hold one.
      {std::string(kFolderUnwritable) + "/media/a: b/harvel-data: File exists (os error 17)", "fr",
       {folder_fr("/media/a: b/harvel-data"), "File exists (os error 17)", "Fermer", false}},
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
  const std::string second = std::string(kSecondCopy) + "/data";
  const StartupRefusal shown = startup_refusal(none, second, "fr");
  EXPECT_EQ(shown.message, second);
  EXPECT_EQ(shown.details, "");
  EXPECT_EQ(shown.close, "Close");
}

}  // namespace
}  // namespace harvel
