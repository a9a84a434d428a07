#include "backup/auto_backup.h"

#include <system_error>
#include <thread>

#include "backup/create_backup.h"

namespace harvel {

void auto_backup_loop(std::shared_ptr<AppState> state, std::chrono::milliseconds period) {
  for (;;) {
    std::this_thread::sleep_for(period);
    try {
      (void)daily_backup_if_due(*state);
    } catch (...) {
      // dropped like every other failure of the job; the next hour tries again
    }
  }
}

Result<void> start_auto_backup(std::shared_ptr<AppState> state, std::chrono::milliseconds period) {
  try {
    std::thread(auto_backup_loop, std::move(state), period).detach();
  } catch (const std::system_error& e) {
    return err_text(os_error_text(e.code()));
  }
  return {};
}

}  // namespace harvel
