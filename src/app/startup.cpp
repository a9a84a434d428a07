/*
 * Picks the data folder, prepares it and brings up the state the program runs on. setup_app drives
 * the steps in a fixed order: gather the inputs, choose the folder, create the state, claim the
 * folder, start the backup thread. Each step needs the one before it, and the first failure ends
 * start-up with its error. The choice of folder works only on the inputs it is given, so the
 * process is looked at in one place.
 */
#include "app/startup.h"

#include "app/ui_lang.h"

#include "backup/auto_backup.h"
#include "backup/backup_names.h"
#include "backup/retention.h"
#include "farms/registry.h"
#include "lib/files.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace harvel {
namespace fs = std::filesystem;

fs::path choose_data_dir(const DataDirInputs& in) {
  if (in.exe_path && in.exe_path->has_parent_path()) {
    fs::path dir = in.exe_path->parent_path();
    // The marker file is enough by itself; the folder need not exist yet. An executable /opt/h/app
    // with /opt/h/portable.txt gives /opt/h/harvel-data.
    if (in.exists(dir / "portable.txt")) return dir / "harvel-data";
    if (in.exists(dir / "harvel-data")) return dir / "harvel-data";
  }
  if (in.user_data_dir) return *in.user_data_dir / kAppIdentifier;
  return fs::path("harvel-data");
}

DataDirInputs system_data_dir_inputs() {
  DataDirInputs in;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) in.exe_path = exe;
  // XDG base directory rules: an absolute $XDG_DATA_HOME, else ~/.local/share.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    in.user_data_dir = fs::path(xdg);
  } else {
    const char* home = std::getenv("HOME");
    // HOME can be unset or empty, so the account database is asked next. If that has no answer
    // either, user_data_dir stays empty and choose_data_dir falls back to the relative folder.
    if (!home || !*home) {
      if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    if (home && *home) in.user_data_dir = fs::path(home) / ".local" / "share";
  }
  in.exists = [](const fs::path& p) {
    // The error code keeps exists from throwing; a path that cannot be examined counts as absent.
    std::error_code err;
    return fs::exists(p, err);
  };
  return in;
}

void keep_large_buffers() {
  // The largest threshold glibc takes; a freed buffer is given back to the
  // system only once 128 MiB lie free at the heap's top.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

Result<std::shared_ptr<AppState>> create_app_state(const fs::path& data_dir) {
  // Comes before the state is made, so the thresholds hold for its allocations too.
  keep_large_buffers();
  auto state = std::make_shared<AppState>(data_dir);
  // The data folder is tested first, so its error is the one reported when both fail.
  for (const fs::path& dir : {state->data_dir, state->backup_dir})
    if (auto written = folder_writable(dir, true); !written) return std::unexpected(written.error());
  return state;
}

Result<void> claim_data_dir(AppState& state) {
  auto lock = FileLock::take(state.data_dir / kDataLockFile);
  // The lock must be held before the clean-up below, which would otherwise delete temporary files
  // another running copy is still writing.
  if (!lock && lock.error() == kLockBusy)
    return err_text(kSecondCopy + state.data_dir.string());
  if (!lock) return std::unexpected(lock.error());
  // Moved into the state, because a local lock would end with this function.
  state.data_lock.emplace(std::move(*lock));

  // Temporary files of killed writes: the farm list, the backup settings, the interface
  // language, the writing check, a farm file being restored.
  const auto farms = load_registry(state.data_dir).farms;
  std::vector<std::string> owners = {kRegistryFile, state.settings_path.filename().string(), kUiLangFile, kWriteProbe};
  for (const auto& farm : farms) owners.push_back(farm.file);
  std::vector<fs::path> leftovers;
  std::error_code ec;
  fs::directory_iterator it(state.data_dir, ec);
  // Matches are only collected here and removed after the walk, so the folder does not change
  // under the iterator. A folder that cannot be read ends the loop and start-up goes on.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A temporary database can leave a journal beside it. Cutting the 8 characters of "-journal"
    // lets it match the same owner, while the full path is what gets collected.
    if (name.ends_with("-journal")) name.resize(name.size() - 8);
    for (const auto& owner : owners)
      if (is_atomic_write_leftover(name, owner)) leftovers.push_back(it->path());
  }
  // The writing check of the backups folder.
  ec.clear();
  for (fs::directory_iterator b(state.backup_dir, ec); !ec && b != fs::directory_iterator(); b.increment(ec))
    if (is_atomic_write_leftover(b->path().filename().string(), kWriteProbe)) leftovers.push_back(b->path());
  // A file that cannot be removed is left; the error code is not looked at.
  for (const auto& p : leftovers) fs::remove(p, ec);
  for (const auto& farm : farms) remove_backup_leftovers(state.backup_dir, prefix_for_file(farm.file));
  return {};
}

Result<std::shared_ptr<AppState>> setup_app() {
  auto state = create_app_state(choose_data_dir(system_data_dir_inputs()));
  if (!state) return state;
  if (auto claimed = claim_data_dir(**state); !claimed) return std::unexpected(claimed.error());
  // The thread gets its own shared_ptr, so the state lives as long as the loop runs. It starts
  // last, when the folder is claimed and cleared of leftovers.
  if (auto started = start_auto_backup(*state); !started) return std::unexpected(started.error());
  return state;
}

}  // namespace harvel
