// How long a text from a sync file may be, by column: no longer than the
// program lets a farmer write there. Texts are cut at a character boundary
// while the file is read, so no longer one is ever held or stored.
//
// | texts                                                         | cap (characters) |
// |---------------------------------------------------------------|------------------|
// | names of zones, feed types, treatment types; an animal's breed;| 80 (the forms')  |
// |   a treatment's zone name; the setting farmName                |                  |
// | photos: animals.photo, lesson_slides.photo, expenses.receipt   | kPhotoMaxChars   |
// | column names, tombstones' table names, settings keys           | 64               |
// | every other text (codes, tags, notes, lesson texts, settings,  | kTextMaxChars    |
// |   audit details, uids)                                         |                  |
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harvel {

inline constexpr std::size_t kNameMaxChars = 80;
// A photo as the photo input writes it: a JPEG data URL of at most 900 pixels
// a side at quality 0.82, well under 2 MiB of base64 even for a noisy picture.
inline constexpr std::size_t kPhotoMaxChars = std::size_t{3} << 20;
// Ours, for the texts no form caps: far above anything typed, and a bound
// that keeps any file's import within memory and seconds.
inline constexpr std::size_t kTextMaxChars = std::size_t{1} << 20;
// Names the program itself gives (columns, tables, settings keys).
inline constexpr std::size_t kKeyMaxChars = 64;

// The cap of column `column` of synced table `table`.
std::size_t text_cap(std::string_view table, std::string_view column);

// The cap of the value of the setting `key`.
std::size_t setting_cap(std::string_view key);

// The bytes of the first `chars` characters of the UTF-8 text `text` (all of it when shorter).
std::size_t bytes_of_chars(std::string_view text, std::size_t chars);

// Cuts `text` after its first `chars` characters; true when it was longer.
bool cut_to_chars(std::string& text, std::size_t chars);

}  // namespace harvel
