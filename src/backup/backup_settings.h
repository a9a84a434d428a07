// The backup settings file `backup-settings.json`: the external backup folder or none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/errors.h"

namespace harvel {

// The external folder; none when the file is missing, unreadable, not the
// expected object, or holds null.
std::optional<std::string> load_backup_settings(const std::filesystem::path& settings_path);

// Parse of the file's text, exposed for tests: none on anything but a valid settings object.
std::optional<std::string> backup_settings_from_text(std::string_view text);

// "{\n  \"external_dir\": <value>\n}" with no final newline.
std::string backup_settings_to_text(const std::optional<std::string>& external_dir);

// Replaces the file whole (temporary name, sync, rename); the OS error text on failure.
Result<void> save_backup_settings(const std::filesystem::path& settings_path,
                                  const std::optional<std::string>& external_dir);

}  // namespace harvel
