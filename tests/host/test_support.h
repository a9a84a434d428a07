// Shared fixtures for host tests: a fresh temporary folder and JSON helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/command.h"
#include "lib/time_bound.h"
#include "app/command_table.h"

namespace harvel::test {

// The names in `folder`, sorted; none when it cannot be listed.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// Runs `step` as an ordinary user when this process is root, whom folder
// permissions do not stop; gives the user back afterwards.
template <class Step>
auto as_ordinary_user(Step step) {
  const bool root = geteuid() == 0;
  if (root) {
    EXPECT_EQ(seteuid(65534), 0);
  }
  auto out = step();
  if (root) {
    EXPECT_EQ(seteuid(0), 0);
  }
  return out;
}

// A folder that may be read and entered, not written.
constexpr auto kReadOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec;

// Every time bound lowered for one test, and set back after it.
struct LoweredTimeLimit {
  explicit LoweredTimeLimit(std::chrono::milliseconds limit) { set_time_limit_for_tests(limit); }
  ~LoweredTimeLimit() { set_time_limit_for_tests(std::nullopt); }
  LoweredTimeLimit(const LoweredTimeLimit&) = delete;
  LoweredTimeLimit& operator=(const LoweredTimeLimit&) = delete;
};

// A folder of its own for each test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("harvel-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The error a result holds, or "(succeeded)": reading `.error()` of a success is undefined
// behaviour, so a refusal that did not come must fail the test cleanly instead.
template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
  return r ? std::string("(succeeded)") : r.error();
}

inline void write_file(const std::filesystem::path& p, const std::string& content) {
  std::ofstream(p, std::ios::binary) << content;
}

// A request as the page sends it: JSON text parsed like the transport parses it.
inline Request json_request(std::string name, const std::string& args_json = "{}") {
  Request r;
  r.name = std::move(name);
  r.args = nlohmann::json::parse(args_json);
  return r;
}

inline Request raw_request(std::string name, std::string bytes) {
  Request r;
  r.name = std::move(name);
  r.raw = std::move(bytes);
  return r;
}

// Runs a command as the page calls it: by name, with a JSON object of arguments.
inline Reply call(AppState& state, std::string name, const nlohmann::json& args = nlohmann::json::object()) {
  return handle_request(json_request(std::move(name), args.dump()), state);
}

}  // namespace harvel::test

namespace harvel {
inline void PrintTo(const Reply& r, std::ostream* os) {
  const char* kinds[] = {"json", "bytes", "error"};
  *os << kinds[static_cast<int>(r.kind)] << ": " << r.body;
}
}  // namespace harvel
