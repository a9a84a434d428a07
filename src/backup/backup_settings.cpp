/*
 * Converts the external backup folder to a small JSON object and back. Loading passes the file's
 * text to the parser, and a failed read ends as none just as unusable text does. Saving formats
 * the value, then hands it to an atomic write.
 */
#include "backup/backup_settings.h"

#include <nlohmann/json.hpp>

#include "lib/files.h"

namespace harvel {

std::optional<std::string> backup_settings_from_text(std::string_view text) {
  using nlohmann::json;
  // The JSON parser would silently skip a byte order mark, so it is refused first.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  int seen = 0;
  // The parser keeps one value of a repeated key, so top-level repeats are counted while parsing.
  auto on_event = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && parsed == "external_dir") ++seen;
    return true;
  };
  json doc = json::parse(text.begin(), text.end(), on_event, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object() || seen > 1) return std::nullopt;
  auto dir = doc.find("external_dir");
  if (dir == doc.end() || !dir->is_string()) return std::nullopt;
  return dir->get<std::string>();
}

std::optional<std::string> load_backup_settings(const std::filesystem::path& settings_path) {
  auto text = read_file(settings_path);
  if (!text) return std::nullopt;
  return backup_settings_from_text(*text);
}

std::string backup_settings_to_text(const std::optional<std::string>& external_dir) {
  nlohmann::json value = external_dir ? nlohmann::json(*external_dir) : nlohmann::json(nullptr);
  // Without `replace`, dump throws on invalid UTF-8.
  return "{\n  \"external_dir\": " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n}";
}

Result<void> save_backup_settings(const std::filesystem::path& settings_path,
                                  const std::optional<std::string>& external_dir) {
  return write_file_atomic(settings_path, backup_settings_to_text(external_dir));
}

}  // namespace harvel
