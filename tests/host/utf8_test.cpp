#include "lib/utf8.h"

#include <gtest/gtest.h>

namespace harvel {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalBadSubsequence) {
  struct Case {
    std::string in, out;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xD9\x85\xD8\xB1", "\xD9\x85\xD8\xB1"},       // Arabic letters stay
      {"a\xFFz", "a" + fffd + "z"},                   // lone invalid byte
      {"\xE2\x82", fffd},                             // truncated 3-byte sequence: one replacement
      {"\xE2\x82" "a", fffd + "a"},
      {"\xED\xA0\x80", fffd + fffd + fffd},           // surrogate: each byte
      {"\xF0\x9F\x90\x91", "\xF0\x9F\x90\x91"},       // a sheep, 4 bytes
      {"\xC0\xAF", fffd + fffd},                      // overlong
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

}  // namespace
}  // namespace harvel
