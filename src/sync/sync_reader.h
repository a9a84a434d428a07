// Reading sync file bytes back into a document, refusing anything that is not
// one: the checks run on untrusted input and never touch a farm.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/errors.h"
#include "lib/files.h"
#include "sync/compact_document.h"

namespace harvel {

inline constexpr const char* kNotSyncFile = "NOT_SYNC_FILE";
inline constexpr const char* kUpdateApp = "UPDATE_APP";
inline constexpr const char* kUpdateOther = "UPDATE_OTHER";
inline constexpr const char* kOtherFarm = "OTHER_FARM";

// Bounds on what a file may hold and unpack to, all checked as it is read; a
// document needs a depth of 5. A stress farm (three times the large one) is a
// file of 40 MB holding 136 MB of JSON, well inside every bound.
struct SyncReadLimits {
  std::size_t max_file = std::size_t{256} << 20;
  std::size_t max_inflated = std::size_t{1} << 30;
  std::size_t max_depth = 32;
  std::size_t max_tree_bytes = std::size_t{2} << 30;  // estimated memory of the parsed document
  std::size_t file_block = std::size_t{1} << 20;      // a file is read this many bytes at a time
};

// The document of a sync file as a tree, for tests that look inside one: the
// reader that imports (read_sync_bytes) gives the verdict, so the two never
// disagree. "NOT_SYNC_FILE" (not exactly one gzip
// member, damaged, too large, not UTF-8, not JSON, nested too deep, wrong
// marker, a `farmId` that is no farm identity) or "UPDATE_APP" (a newer
// `formatVersion`). The text is inflated and parsed in one pass that stops at
// the first bound crossed.
Result<nlohmann::json> parse_sync_bytes(std::string_view bytes, const SyncReadLimits& limits = {});

// The same checks with the same results, keeping only what `part` needs: the
// head for a peek (held memory does not grow with the file), or the members
// the merge reads, held compactly. `max_tree_bytes` bounds what is kept.
Result<CompactDocument> read_sync_bytes(std::string_view bytes, DocumentPart part, const SyncReadLimits& limits = {});

// A sync file on disk read one block at a time, as the inflater asks for it:
// a reading holds one block of the file, whatever its size.
class SyncFileBlocks {
 public:
  // Only a regular file of at most `max_file` bytes opens (a FIFO or a device
  // would block or never end): anything else is "NOT_SYNC_FILE"; a folder or a
  // file that cannot be opened gives the system's error text.
  static Result<SyncFileBlocks> open(const std::filesystem::path& path, const SyncReadLimits& limits = {});

  // The next block of at most `file_block` bytes, valid until the next call,
  // empty at the end; "NOT_SYNC_FILE" once the file has grown past `max_file`,
  // or the read error's text.
  Result<std::string_view> next();

 private:
  SyncFileBlocks(int fd, const SyncReadLimits& limits);
  Fd fd_;
  std::size_t block_size_, max_file_, read_ = 0;
  std::unique_ptr<char[]> block_;
};

// `read_sync_bytes` of a file on disk, read through `SyncFileBlocks`: the
// file's own errors, or those of its content.
Result<CompactDocument> read_sync_file(const std::filesystem::path& path, DocumentPart part,
                                       const SyncReadLimits& limits = {});

}  // namespace harvel
