// What the window says when start-up is refused, before any page exists: the
// front end's own texts (carried in the embedded files as host-texts.json) in
// the interface language last used, or in both languages when none is known.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/embedded_files.h"

namespace harvel {

inline constexpr std::string_view kHostTextsPath = "/host-texts.json";

struct StartupRefusal {
  std::string message;  // the user's text
  std::string details;  // the host's own error text, when `message` is a translation of it
  std::string close;    // the button's label
  bool rtl = false;     // Arabic alone: a right-to-left box
};

// `error` is the start-up hook's failure, `lang` the language last used ("ar",
// "fr" or none). A second copy and a folder that cannot be created or written
// are said in the user's words (the folder named in them), the host's or the
// system's text as details; any other error is shown as it is; texts that
// cannot be read leave the English ones.
StartupRefusal startup_refusal(const EmbeddedFileSet& files, std::string_view error,
                               const std::optional<std::string>& lang);

}  // namespace harvel
