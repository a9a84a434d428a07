/*
 * Serves files compiled into the program in Brotli form. A request path goes through find to its
 * entry, then through unpacked, which decompresses on first use and afterwards answers from a
 * cache guarded by a mutex. The views handed out point into that cache, so they are good only
 * while it lives.
 */
#include "shell/embedded_files.h"

#include <brotli/decode.h>

#include <array>
#include <map>
#include <mutex>
#include <utility>

namespace harvel {

struct EmbeddedFileSet::Unpacked {
  std::mutex lock;
  // Keyed by the entry's address, not its path: pass the entry find returned, since a copy of it
  // would be unpacked and kept again.
  std::map<const EmbeddedFile*, std::string> bytes;  // nodes stay put: views of them stay valid
};

EmbeddedFileSet::EmbeddedFileSet(std::span<const EmbeddedFile> files)
    : files_(files), unpacked_(std::make_shared<Unpacked>()) {}

Result<std::string_view> EmbeddedFileSet::unpacked(const EmbeddedFile& file) const {
  // Held during decompression too, so that two threads asking for the same file unpack it once. A
  // failure is not cached, and the next call tries again.
  std::lock_guard hold(unpacked_->lock);
  auto it = unpacked_->bytes.find(&file);
  if (it == unpacked_->bytes.end()) {
    auto bytes = decompress(file);
    if (!bytes) return std::unexpected(bytes.error());
    it = unpacked_->bytes.emplace(&file, std::move(*bytes)).first;
  }
  return std::string_view(it->second);
}

const EmbeddedFile* EmbeddedFileSet::find(std::string_view url_path) const {
  // "/app.js?v=1" becomes "/app.js". With neither mark, find_first_of gives npos and the whole
  // path stays.
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  if (url_path.empty() || url_path == "/") url_path = "/index.html";
  for (const auto& f : files_)
    if (f.path == url_path) return &f;
  return nullptr;
}

Result<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  std::size_t out_size = out.size();
  // An empty output buffer still needs a valid pointer for the decoder.
  std::array<std::uint8_t, 1> spare{};
  auto* dest = out.empty() ? spare.data() : reinterpret_cast<std::uint8_t*>(out.data());
  // One spare byte of room, yet the size check below still wants 0 bytes written for an empty
  // file.
  if (out.empty()) out_size = spare.size();
  auto rc = BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &out_size, dest);
  // `out_size` now holds the bytes written; fewer than the recorded size is an error too.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.size)
    return err_text("embedded file " + std::string(file.path) + " is damaged");
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The comparison is case-sensitive: "a.PNG" gets the general binary type.
  for (const auto& [ext, type] : types)
    if (path.ends_with(ext)) return type;
  return "application/octet-stream";
}

}  // namespace harvel
