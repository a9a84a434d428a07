// A value behind a mutex that marks itself broken ("poisoned") when a holder
// leaves by an exception, so later takers fail instead of seeing half-done state.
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
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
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

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the mutex; a poisoned value is released at once and reported.
  Result<Lock> lock() {
    Lock taken(*this);
    if (poisoned_) return err_text(kPoisonedLock);
    return taken;
  }

  bool poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace harvel
