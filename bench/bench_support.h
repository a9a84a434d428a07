// What the native benchmarks share: a clock, medians of rounds, a run measured
// in a child process, and a plain failure.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_run.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The child-process measure is the tests' own; the benchmarks use it as it is.
using measure::ChildRun;
using measure::in_child;
using measure::status_bytes;

// The program's name, set first thing in main, heads every failure.
inline const char* program = "bench";

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

}  // namespace bench
