/*
 * Hands queued answers to dialogs oldest first; `push` and `show` share the queue under one mutex.
 */
#include "devhost/dialog_queue.h"

namespace harvel {

void DialogQueue::push(const nlohmann::json& answers) {
  std::lock_guard lock(mutex_);
  for (const auto& a : answers) answers_.push_back(a);
}

void DialogQueue::show(DialogKind, const nlohmann::json&, std::function<void(Reply)> done) {
  std::unique_lock lock(mutex_);
  if (answers_.empty()) {
    // `done` runs unlocked, so it may call `push` or `show` itself.
    lock.unlock();
    return done(Reply::error("no dialog answer queued"));
  }
  nlohmann::json answer = std::move(answers_.front());
  answers_.pop_front();
  lock.unlock();
  done(Reply::json(answer));
}

}  // namespace harvel
