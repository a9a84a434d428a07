// A large, regular sync file text made without holding it: for the benchmarks
// and the tests that feed hostile files to the reader.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace support {

// A gzip member of `head`, then `unit` repeated to `size` bytes of text in all,
// then `tail`: deflated as it is made, so that no text of that size is ever
// held. Empty when zlib cannot start.
inline std::string gzip_pattern(const std::string& head, const std::string& unit, std::size_t size, const std::string& tail) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  char buf[1 << 16];
  auto feed = [&](std::string_view part, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    z.avail_in = static_cast<uInt>(part.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in != 0);
  };
  feed(head, Z_NO_FLUSH);
  std::string block;
  while (block.size() < (1 << 20)) block += unit;
  std::size_t body = size - std::min(size, head.size() + tail.size());
  for (std::size_t done = 0; done < body;) {
    std::size_t n = std::min(block.size(), body - done);
    n -= n % unit.size();
    if (n == 0) break;
    feed(std::string_view(block).substr(0, n), Z_NO_FLUSH);
    done += n;
  }
  feed(tail, Z_FINISH);
  deflateEnd(&z);
  return out;
}

}  // namespace support
