#include "shell/startup_refusal.h"

#include <nlohmann/json.hpp>

#include "app/startup.h"

namespace harvel {
namespace {

using nlohmann::json;

// The texts of host-texts.json, or an empty object.
json host_texts(const EmbeddedFileSet& files) {
  const EmbeddedFile* file = files.find(kHostTextsPath);
  if (!file) return json::object();
  auto bytes = files.unpacked(*file);
  if (!bytes) return json::object();
  json texts = json::parse(*bytes, nullptr, false);
  return texts.is_object() ? texts : json::object();
}

// Opens an Arabic paragraph that starts with a Latin name ("Harvel Farm …"),
// which would otherwise be laid out left to right.
constexpr std::string_view kRightToLeftMark = "\u200F";

// One text of one language, or empty.
std::string text_of(const json& texts, std::string_view lang, const char* name) {
  auto in_lang = texts.find(lang);
  if (in_lang == texts.end() || !in_lang->is_object()) return {};
  auto text = in_lang->find(name);
  if (text == in_lang->end() || !text->is_string() || text->get_ref<const std::string&>().empty()) return {};
  return (lang == "ar" ? std::string(kRightToLeftMark) : std::string()) + text->get<std::string>();
}

// The text in `lang`, or the Arabic and the French one after the other; empty when missing.
std::string in_language(const json& texts, const std::optional<std::string>& lang, const char* name,
                        std::string_view between) {
  if (lang) return text_of(texts, *lang, name);
  std::string ar = text_of(texts, "ar", name), fr = text_of(texts, "fr", name);
  if (ar.empty() || fr.empty()) return {};
  return ar + std::string(between) + fr;
}

// Every "{path}" of `text` replaced by `path` in a left-to-right isolate, so
// that a path inside an Arabic sentence keeps its order.
std::string with_path(std::string text, std::string_view path) {
  const std::string isolated = "\u2066" + std::string(path) + "\u2069";
  constexpr std::string_view hole = "{path}";
  for (auto at = text.find(hole); at != std::string::npos; at = text.find(hole, at + isolated.size()))
    text.replace(at, hole.size(), isolated);
  return text;
}

struct UnwritableFolder {
  std::string_view path;
  std::string_view reason;  // the system's text
};

// "<kFolderUnwritable><folder>: <reason>" taken apart; the reason is what follows
// the last ": " (the system's texts hold none, a folder may). None for any other text.
std::optional<UnwritableFolder> unwritable_folder(std::string_view error) {
  const std::string_view prefix = kFolderUnwritable;
  const auto at = error.rfind(": ");
  if (!error.starts_with(prefix) || at == std::string_view::npos || at < prefix.size()) return std::nullopt;
  return UnwritableFolder{error.substr(prefix.size(), at - prefix.size()), error.substr(at + 2)};
}

}  // namespace

StartupRefusal startup_refusal(const EmbeddedFileSet& files, std::string_view error,
                               const std::optional<std::string>& lang) {
  const json texts = host_texts(files);
  const std::optional<std::string> known = lang == "ar" || lang == "fr" ? lang : std::nullopt;
  StartupRefusal out{std::string(error), {}, "Close", false};
  if (std::string close = in_language(texts, known, "close", " / "); !close.empty()) out.close = std::move(close);
  if (error.starts_with(kSecondCopy)) {
    if (std::string message = in_language(texts, known, "secondCopy", "\n\n"); !message.empty()) {
      out.message = std::move(message);
      out.details = std::string(error);
    }
  } else if (const auto folder = unwritable_folder(error)) {
    if (std::string message = in_language(texts, known, "folderUnwritable", "\n\n"); !message.empty()) {
      out.message = with_path(std::move(message), folder->path);
      out.details = std::string(folder->reason);
    }
  }
  out.rtl = known == "ar";
  return out;
}

}  // namespace harvel
