// Text rules for farm names and farm file names.
#pragma once

#include <string>
#include <string_view>

namespace harvel {

// `text` without Unicode white space at either end (the White_Space property).
std::string trim_white_space(std::string_view text);

// Farm names past this many characters are cut: a name read from a sync file
// could otherwise be megabytes, carried by the farm list and every `list_farms`.
inline constexpr std::size_t kFarmNameMaxChars = 80;

// `text` cut after its first kFarmNameMaxChars characters (code points), never inside one.
std::string cap_farm_name(std::string_view text);

// True for a plain file name: not empty, not "." or "..", no folder separator, no NUL.
bool is_bare_file_name(std::string_view name);

}  // namespace harvel
