// Answers that C libraries (GTK, libsecret) hand back later, from their own
// callbacks, outside the bridge's catch-all. No exception may unwind into C:
// every such callback computes and delivers its answer through `deliver`.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "lib/command.h"
#include "lib/errors.h"

namespace harvel {

// Runs one step of a C callback; an exception ends the step and is written to
// the standard error stream, never thrown into the caller.
template <class Step>
void guard_c_callback(const char* where, Step&& step) noexcept {
  try {
    step();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "harvel: %s failed: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "harvel: %s failed\n", where);
  }
}

// The error answer of a reply or a result.
template <class Answer>
Answer failed_answer(std::string text) {
  if constexpr (std::is_same_v<Answer, Reply>) return Reply::error(std::move(text));
  else return Answer(std::unexpect, std::move(text));
}

// Hands `done` the answer `compute` gives, or the error answer when computing it
// fails (allocation failure included). `done` runs at most once; if it throws
// itself, that is reported and dropped.
template <class Answer, class Compute>
void deliver(const std::function<void(Answer)>& done, Compute&& compute, const char* where) noexcept {
  guard_c_callback(where, [&] {
    std::optional<Answer> answer;
    try {
      answer.emplace(compute());
    } catch (const std::bad_alloc&) {
      answer.emplace(failed_answer<Answer>("out of memory"));
    } catch (const std::exception& e) {
      answer.emplace(failed_answer<Answer>(e.what()));
    } catch (...) {
      answer.emplace(failed_answer<Answer>("unknown failure"));
    }
    done(std::move(*answer));
  });
}

}  // namespace harvel
