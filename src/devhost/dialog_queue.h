// The devhost's dialog service: answers come from a queue that a test fills.
#pragma once

#include <deque>
#include <mutex>

#include "shell/dialogs.h"

namespace harvel {

class DialogQueue final : public DialogService {
 public:
  // Appends the answers in order; each dialog takes the oldest one.
  void push(const nlohmann::json& answers);
  // Replies the oldest answer, or fails with "no dialog answer queued".
  void show(DialogKind kind, const nlohmann::json& args, std::function<void(Reply)> done) override;

 private:
  std::mutex mutex_;
  std::deque<nlohmann::json> answers_;
};

}  // namespace harvel
