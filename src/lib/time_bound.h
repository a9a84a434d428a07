// A bound on the time SQL work may take on one connection: past it, the
// statement running is interrupted (SQLite's progress handler) and so is every
// later one under the same bound, and the command answers kTooLong. The bounds
// are far above what any real statement or merge takes, even on a large farm
// and a slow machine: only a stuck one (an endless recursive query, a copy's
// pathological content) reaches them, and the farm stays as it was.
#pragma once

#include <chrono>
#include <optional>

#include <sqlite3.h>

#include "lib/errors.h"

namespace harvel {

// The answer of a command whose work passed its bound.
inline constexpr const char* kTooLong = "TOO_LONG";

enum class Work {
  statement,  // one statement of the SQL bridge
  merge,      // a sync import's, a sync export's or the site copy's work, from start to end
};

// Each kind's bound.
inline constexpr std::chrono::milliseconds kStatementTimeLimit = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kMergeTimeLimit = std::chrono::minutes(10);

// The bound of `work` in force: its constant unless a test lowered it.
std::chrono::milliseconds time_limit(Work work);

// For tests: every kind's bound becomes `limit` (zero: any statement long enough
// for the engine to look at the clock is interrupted), or its constant again with none.
void set_time_limit_for_tests(std::optional<std::chrono::milliseconds> limit);

using Deadline = std::chrono::steady_clock::time_point;

// When work of `work` starting now must end.
Deadline deadline_of(Work work);

// Holds the bound on `db` for its lifetime. One made while another is held on
// the same connection (on this thread) ends no later than the outer one, and
// gives the connection back to it when it ends. Declare it after any
// Transaction it guards, so that the rollback runs unbounded.
class TimeBound {
 public:
  TimeBound(sqlite3* db, Work work) : TimeBound(db, deadline_of(work)) {}
  // Work split over several scopes keeps one deadline.
  TimeBound(sqlite3* db, Deadline deadline);
  ~TimeBound();
  TimeBound(const TimeBound&) = delete;
  TimeBound& operator=(const TimeBound&) = delete;

  // True once the bound has interrupted a statement.
  bool reached() const { return reached_; }

  // True (and reached from then on) once the deadline has passed: work split into
  // statements too short for the engine to look at the clock stops between them.
  bool passed();

  // `r`, its failure worded kTooLong when the bound caused it.
  template <class T>
  Result<T> explained(Result<T> r) const {
    if (!r && reached_) return err_text(kTooLong);
    return r;
  }

 private:
  friend bool bound_passed(sqlite3* db);
  static int on_progress(void* self) noexcept;
  void install() noexcept;

  sqlite3* db_;
  Deadline deadline_;
  TimeBound* outer_ = nullptr;
  bool reached_ = false;
};

// For work inside one engine step (a function's call, which the engine never
// interrupts): true once the innermost bound held on `db` on this thread has passed,
// which then counts as reached. False with none held.
bool bound_passed(sqlite3* db);

}  // namespace harvel
