// Names compared the way the farm's forms compare them.
#pragma once

#include <string>
#include <string_view>

namespace harvel {

// `name` composed (NFC), without blanks at either end, each inner run of blanks
// made one space, in small letters by Unicode's rules (not only A to Z). Two
// names are the same name when their folds are equal. Ill-formed UTF-8 reads
// as U+FFFD.
std::string fold_name(std::string_view name);

}  // namespace harvel
