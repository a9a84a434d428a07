// One gzip member (RFC 1952) written with a fixed header, and read back with
// a cap on the inflated size.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "lib/errors.h"

namespace harvel {

// The reading's failure when the content passes its `max_size`.
inline constexpr const char* kInflatedTooLarge = "inflated content too large";

// Header 1f 8b 08 00 00000000 00 ff, raw deflate at level 6, CRC-32 and length.
// A large text is deflated in parts of 1 MiB on several threads, each primed
// with the 32 KiB before it; the parts make one deflate stream.
Result<std::string> gzip_bytes(std::string_view data);

// Where the bytes of a gzip member come from: the next piece (empty at the
// end), valid until the next call, or the text of what went wrong reading it.
using ByteChunks = std::function<Result<std::string_view>()>;

// The content of one gzip member as a stream, inflated on a helper thread at
// most a few MiB ahead of the reader, so a reader that stops early never holds
// much more than it took.
class GunzipReader {
 public:
  GunzipReader(std::string_view bytes, std::size_t max_size);
  // Takes the member from `source` piece by piece, on the helper thread, only
  // as inflating needs it: a member read from a file is never held whole.
  GunzipReader(ByteChunks source, std::size_t max_size);
  ~GunzipReader();
  GunzipReader(const GunzipReader&) = delete;
  GunzipReader& operator=(const GunzipReader&) = delete;

  std::istream& stream();
  // The next inflated block as it is, empty at the end: for a reader that takes
  // its text in chunks rather than through the stream (never both).
  std::string_view next_block();
  // Once the stream is read to its end: Ok for exactly one member (header,
  // CRC-32 and length checked, nothing after it) of at most `max_size` bytes;
  // else what was wrong.
  Result<void> outcome() const;
  // True when the stream ended because the source failed: `outcome` then gives
  // the source's own text.
  bool source_failed() const;

 private:
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  std::istream stream_;
};

// The content of exactly one gzip member. Fails on anything else: not gzip, a
// damaged stream, a wrong CRC or length, bytes after the member, or content
// larger than `max_size`.
Result<std::string> gunzip_member(std::string_view bytes, std::size_t max_size);

}  // namespace harvel
