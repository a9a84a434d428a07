#include "sync/sync_reader.h"

#include <system_error>

#include "lib/bounded_json.h"
#include "lib/files.h"
#include "sync/gzip.h"
#include "sync/sync_document.h"
#include "sync/sync_values.h"

namespace harvel {

Result<nlohmann::json> parse_sync_bytes(std::string_view bytes, const SyncReadLimits& limits) {
  GunzipReader text(bytes, limits.max_inflated);
  // The parser checks UTF-8 as it reads and refuses any byte after the value,
  // so a good parse has drained the member and its trailer.
  auto doc = parse_json_bounded(text.stream(), {limits.max_depth, limits.max_tree_bytes});
  if (!doc || !text.outcome()) return err_text(kNotSyncFile);
  if (!doc->is_object()) return err_text(kNotSyncFile);
  auto format = doc->find("format");
  if (format == doc->end() || !format->is_string() || format->get_ref<const std::string&>() != kSyncFormat)
    return err_text(kNotSyncFile);
  auto version = doc->find("formatVersion");
  if (version != doc->end()) {
    auto v = whole_number(*version);
    if (v && *v > 1) return err_text(kUpdateApp);
  }
  return std::move(*doc);
}

Result<CompactDocument> read_sync_bytes(std::string_view bytes, DocumentPart part, const SyncReadLimits& limits) {
  GunzipReader text(bytes, limits.max_inflated);
  TextChunks chunks = [&] { return text.next_block(); };
  auto doc = read_compact_document(chunks, part, {limits.max_depth, limits.max_tree_bytes});
  if (!doc || !text.outcome() || !doc->is_object()) return err_text(kNotSyncFile);
  auto format = doc->member("format");
  if (!format || !format->is_string() || format->get_ref<const std::string&>() != kSyncFormat)
    return err_text(kNotSyncFile);
  if (auto version = doc->member("formatVersion")) {
    auto v = whole_number(*version);
    if (v && *v > 1) return err_text(kUpdateApp);
  }
  return std::move(*doc);
}

Result<std::string> read_sync_file(const std::filesystem::path& path, const SyncReadLimits& limits) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec) return err_text(os_error_text(ec));
  if (status.type() == std::filesystem::file_type::directory) return err_text(os_error_text(EISDIR));
  if (status.type() != std::filesystem::file_type::regular) return err_text(kNotSyncFile);
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return err_text(os_error_text(ec));
  if (size > limits.max_file) return err_text(kNotSyncFile);
  auto bytes = read_file(path);
  if (bytes && bytes->size() > limits.max_file) return err_text(kNotSyncFile);
  return bytes;
}

}  // namespace harvel
