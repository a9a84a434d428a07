// UTF-8 checks shared by everything that turns stored bytes into JSON text.
#pragma once

#include <string>
#include <string_view>

namespace harvel {

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal ill-formed subsequence by U+FFFD, as lossy decoders do.
std::string utf8_lossy(std::string_view bytes);

}  // namespace harvel
