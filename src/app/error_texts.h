// The failure texts the front end turns into the user's words, by name: the
// host's own, then SQLite's and the system's as the host passes them on. The
// devhost prints this table so the front end's copy is checked against it.
#pragma once

#include <string>
#include <vector>

namespace harvel {

struct NamedText {
  std::string name;
  std::string text;
};

std::vector<NamedText> error_texts();

}  // namespace harvel
