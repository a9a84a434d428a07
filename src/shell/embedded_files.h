// The front-end files carried inside the executable, Brotli-compressed, looked up by path.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/errors.h"

namespace harvel {

struct EmbeddedFile {
  std::string_view path;                     // "/index.html", "/assets/…"
  std::span<const unsigned char> compressed;  // Brotli stream
  std::size_t size;                           // length once decompressed
};

// Every file of the front-end build; generated at build time.
std::span<const EmbeddedFile> embedded_files();

class EmbeddedFileSet {
 public:
  explicit EmbeddedFileSet(std::span<const EmbeddedFile> files);

  // "/" stands for "/index.html"; a query or fragment is ignored. None when absent.
  const EmbeddedFile* find(std::string_view url_path) const;
  std::span<const EmbeddedFile> all() const { return files_; }

  // The decompressed bytes of `file`, one of this set's: unpacked at its first
  // use and kept while the set lives. Safe to call from any thread.
  Result<std::string_view> unpacked(const EmbeddedFile& file) const;

 private:
  struct Unpacked;
  std::span<const EmbeddedFile> files_;
  std::shared_ptr<Unpacked> unpacked_;  // shared by copies of the set
};

// The decompressed bytes, or the decoder's failure.
Result<std::string> decompress(const EmbeddedFile& file);

// Content type sent for a path, by its extension; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

}  // namespace harvel
