// Start-up: choosing and creating the data folder and building the managed state.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "lib/app_state.h"
#include "lib/errors.h"
#include "lib/files.h"

namespace harvel {

inline constexpr const char* kAppIdentifier = "app.harvel.farm";
// Followed by the data folder.
inline constexpr const char* kSecondCopy = "another copy of Harvel Farm is already using the data folder ";
// kFolderUnwritable (lib/files.h) names a folder that cannot be created or written.

// What the data-folder choice looks at, so it can be decided without touching
// the real executable's folder.
struct DataDirInputs {
  std::optional<std::filesystem::path> exe_path;       // none when unknown
  std::optional<std::filesystem::path> user_data_dir;  // the per-user data folder, none when unknown
  std::function<bool(const std::filesystem::path&)> exists;
};

// Portable folder beside the executable when "portable.txt" or "harvel-data"
// stands there, else the per-user folder joined with the identifier, else
// "harvel-data" relative to the working folder.
std::filesystem::path choose_data_dir(const DataDirInputs& in);

// The inputs of this process: /proc/self/exe and the XDG data folder.
DataDirInputs system_data_dir_inputs();

// Keeps freed buffers of up to 32 MiB in the heap for the next call. Query
// replies of several MB were otherwise mapped and unmapped on every call,
// thousands of page faults each. Process-wide; create_app_state calls it.
void keep_large_buffers();

// Creates the data folder and its "backups" folder, checks that a file can be
// written in each (one is created and removed), and gives the state with no farm
// open. A folder that cannot be created or written gives kFolderUnwritable, the
// folder in full and the OS error text; there is no fallback.
Result<std::shared_ptr<AppState>> create_app_state(const std::filesystem::path& data_dir);


// Makes this program the one user of the data folder for its whole life: takes the
// lock on "harvel.lock" (another program holding it gives "another copy of Harvel Farm
// is already using the data folder <path>"), then removes what killed writes left:
// temporary files of the farm list, the backup settings and the writing check, and
// temporary backup copies.
Result<void> claim_data_dir(AppState& state);

// The start-up hook: the data folder of this process, the managed state with the
// folder claimed, and the hourly backup thread (never joined).
Result<std::shared_ptr<AppState>> setup_app();

}  // namespace harvel
