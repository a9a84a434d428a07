/*
 * Interrupts SQL work that outlasts its deadline. SQLite keeps one progress handler per
 * connection, so nested bounds take turns: the newest installs itself, and its destructor
 * reinstalls the outer one or removes the handler. The list of held bounds is per thread, so a
 * bound must end on the thread that made it.
 */
#include "lib/time_bound.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace harvel {
namespace {

// Negative: no test set one.
std::atomic<std::int64_t> test_limit_ms{-1};

// The bounds held on this thread, innermost last.
thread_local std::vector<TimeBound*> held;

// Virtual machine steps between two looks at the clock: a few microseconds of work.
constexpr int kStepsPerLook = 4000;

}  // namespace

std::chrono::milliseconds time_limit(Work work) {
  if (auto ms = test_limit_ms.load(); ms >= 0) return std::chrono::milliseconds(ms);
  return work == Work::statement ? kStatementTimeLimit : kMergeTimeLimit;
}

void set_time_limit_for_tests(std::optional<std::chrono::milliseconds> limit) {
  // Clamped at zero, since a negative value would read as no test limit.
  test_limit_ms.store(limit ? std::max<std::int64_t>(0, limit->count()) : -1);
}

Deadline deadline_of(Work work) { return std::chrono::steady_clock::now() + time_limit(work); }

TimeBound::TimeBound(sqlite3* db, Deadline deadline) : db_(db), deadline_(deadline) {
  // Searched from the innermost, skipping other connections. With 5 s left outside and 60 s asked
  // here, this bound gets 5 s.
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if ((*it)->db_ != db) continue;
    outer_ = *it;
    deadline_ = std::min(deadline_, outer_->deadline_);
    break;
  }
  held.push_back(this);
  install();
}

TimeBound::~TimeBound() {
  std::erase(held, this);
  if (outer_) {
    // Carried outward, so that the outer bound also words the failure as kTooLong and stops later
    // statements without asking the clock.
    outer_->reached_ = outer_->reached_ || reached_;
    outer_->install();
  } else {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  }
}

bool TimeBound::passed() {
  if (!reached_ && std::chrono::steady_clock::now() >= deadline_) reached_ = true;
  return reached_;
}

bool bound_passed(sqlite3* db) {
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    if ((*it)->db_ == db) return (*it)->passed();
  return false;
}

void TimeBound::install() noexcept { sqlite3_progress_handler(db_, kStepsPerLook, &TimeBound::on_progress, this); }

int TimeBound::on_progress(void* self) noexcept {
  auto* bound = static_cast<TimeBound*>(self);
  if (!bound->reached_ && std::chrono::steady_clock::now() < bound->deadline_) return 0;
  bound->reached_ = true;
  // Nonzero makes SQLite end the running statement with SQLITE_INTERRUPT.
  return 1;
}

}  // namespace harvel
