// A run measured in a forked child process: its time, its peak resident memory
// beside what it inherited, and the text it gave back. Tests bound peaks with it;
// the benchmarks print them.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace measure {

// What a run in a child process took, and what it gave back.
struct ChildRun {
  double seconds = 0;
  std::size_t at_fork = 0;  // resident bytes the child held as it started (the parent's pages it maps)
  std::size_t peak = 0;     // the child's peak resident bytes, as getrusage gives them
  std::string answer;
  bool ended = false;  // the child exited normally

  std::size_t added() const { return peak > at_fork ? peak - at_fork : 0; }
};

// A figure of /proc/self/status in bytes (its kB): "VmRSS", "VmHWM".
inline std::size_t status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
      return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10) * 1024;
  return 0;
}

// Runs `run` (which gives a text back) in a forked child, so that the peak the
// kernel keeps for the child is the run's own, beside what the child inherited.
template <class Run>
ChildRun in_child(Run&& run) {
  ChildRun out;
  int fds[2];
  if (::pipe(fds) != 0) return out;
  // Freed heap goes back first: the child would otherwise reuse pages already
  // resident, and its peak would miss what it allocated there.
  ::malloc_trim(0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The child's own start, as its resident count has it: first on the pipe.
    const std::size_t start = status_bytes("VmRSS");
    std::string answer(reinterpret_cast<const char*>(&start), sizeof start);
    answer += run();
    for (std::size_t at = 0; at < answer.size();) {
      ssize_t n = ::write(fds[1], answer.data() + at, answer.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.answer.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (out.answer.size() >= sizeof out.at_fork) {
    std::memcpy(&out.at_fork, out.answer.data(), sizeof out.at_fork);
    out.answer.erase(0, sizeof out.at_fork);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    out.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return out;
}

}  // namespace measure
