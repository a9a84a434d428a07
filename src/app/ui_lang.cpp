/*
 * Reads and writes a one-word language file, accepting the same two values in both directions, so
 * a damaged file counts as no choice made.
 */
#include "app/ui_lang.h"

#include <fstream>

#include "lib/files.h"

namespace harvel {
namespace {

bool known(std::string_view lang) { return lang == "ar" || lang == "fr"; }

}  // namespace

std::optional<std::string> stored_ui_lang(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / kUiLangFile, std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  std::string_view text(head, static_cast<std::size_t>(in.gcount()));
  // Drops one newline: "fr\n" is 3 bytes and gives "fr". A longer file fills all 8 bytes and
  // matches neither value.
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (!known(text)) return std::nullopt;
  return std::string(text);
}

Result<void> store_ui_lang(const std::filesystem::path& data_dir, std::string_view lang) {
  if (!known(lang)) return err_text("unknown interface language: " + std::string(lang));
  if (stored_ui_lang(data_dir) == lang) return {};
  return write_file_atomic(data_dir / kUiLangFile, std::string(lang) + "\n");
}

}  // namespace harvel
