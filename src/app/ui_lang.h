// The interface language last set, kept in the data folder so that the window
// can speak it before any page exists (a refusal at start-up).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/errors.h"

namespace harvel {

inline constexpr const char* kUiLangFile = "ui-lang";

// "ar" or "fr" as last stored in `data_dir`; none when missing, unreadable or
// anything else (the file is read only up to a few bytes).
std::optional<std::string> stored_ui_lang(const std::filesystem::path& data_dir);

// Keeps `lang` ("ar" or "fr"; anything else is refused) for the next start,
// written whole or not at all; the file is rewritten only when it changes.
Result<void> store_ui_lang(const std::filesystem::path& data_dir, std::string_view lang);

}  // namespace harvel
