// One gzip member (RFC 1952) written with a fixed header, and read back with
// a cap on the inflated size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/errors.h"

namespace harvel {

// Header 1f 8b 08 00 00000000 00 ff, raw deflate at level 6, CRC-32 and length.
// A large text is deflated in parts of 1 MiB on several threads, each primed
// with the 32 KiB before it; the parts make one deflate stream.
Result<std::string> gzip_bytes(std::string_view data);

// The content of exactly one gzip member. Fails on anything else: not gzip, a
// damaged stream, a wrong CRC or length, bytes after the member, or content
// larger than `max_size`.
Result<std::string> gunzip_member(std::string_view bytes, std::size_t max_size);

}  // namespace harvel
