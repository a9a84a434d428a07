// A value behind a mutex. A value that may be left half-done by a holder
// leaving by an exception has a `settle` step, run as each holder lets go:
// it brings the value back to a sound state and tells whether it could. A value
// that could not be settled (or has no such step, after an exception) is marked
// broken ("poisoned"), so later takers fail instead of seeing half-done state,
// until one takes it to replace it whole.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "lib/errors.h"

namespace harvel {

template <class T>
class Guarded {
 public:
  // Holds the mutex for one step; poisons the value if unwound by an exception.
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          held_(std::move(other.held_)),
          exceptions_(other.exceptions_) {}
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (owner_) owner_->let_go(std::uncaught_exceptions() > exceptions_);
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    explicit Lock(Guarded& owner)
        : owner_(&owner), held_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> held_;
    int exceptions_;
  };

  // Settles the value as a holder lets go; false when it stays unsound.
  using Settle = bool (*)(T&) noexcept;

  Guarded() = default;
  explicit Guarded(T value, Settle settle = nullptr) : value_(std::move(value)), settle_(settle) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the mutex; a poisoned value is released at once and reported.
  Result<Lock> lock() {
    Lock taken(*this);
    if (poisoned_) return err_text(kPoisonedLock);
    return taken;
  }

  // Waits for the mutex and empties the value, poisoned or not: the holder
  // puts a whole new one in its place (closing and opening a farm do).
  Lock lock_to_replace() {
    Lock taken(*this);
    value_ = T{};
    poisoned_ = false;
    return taken;
  }

  bool poisoned() const { return poisoned_; }

 private:
  void let_go(bool failed) noexcept {
    if (poisoned_) return;
    bool sound = settle_ ? settle_(value_) : !failed;
    if (!sound) poisoned_ = true;
  }

  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
  Settle settle_ = nullptr;
};

}  // namespace harvel
