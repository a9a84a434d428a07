/*
 * Picks the longest length allowed for a text from its table and column or its setting key, and
 * cuts texts to a number of characters, not bytes.
 */
#include "sync/text_caps.h"

#include <array>
#include <utility>

namespace harvel {

// Pairs are matched on both names, so a "name" column of a table not listed gets the general cap.
std::size_t text_cap(std::string_view table, std::string_view column) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNames = {{
      {"zones", "name"}, {"feed_types", "name"}, {"treatment_types", "name"}, {"animals", "breed"}, {"treatments", "zone_name"}}};
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPhotos = {{
      {"animals", "photo"}, {"lesson_slides", "photo"}, {"expenses", "receipt"}}};
  for (const auto& [t, c] : kNames)
    if (t == table && c == column) return kNameMaxChars;
  for (const auto& [t, c] : kPhotos)
    if (t == table && c == column) return kPhotoMaxChars;
  return kTextMaxChars;
}

std::size_t setting_cap(std::string_view key) { return key == "farmName" ? kNameMaxChars : kTextMaxChars; }

std::size_t bytes_of_chars(std::string_view text, std::size_t chars) {
  // Fewer bytes than the cap are fewer characters too.
  if (text.size() <= chars) return text.size();
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A byte that does not continue a character starts one.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == chars) return at;
  }
  return text.size();
}

bool cut_to_chars(std::string& text, std::size_t chars) {
  const std::size_t keep = bytes_of_chars(text, chars);
  if (keep == text.size()) return false;
  text.resize(keep);
  return true;
}

}  // namespace harvel
