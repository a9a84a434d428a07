#include "sync/sync_reader.h"

#include "lib/utf8.h"
#include "sync/gzip.h"
#include "sync/sync_document.h"
#include "sync/sync_values.h"

namespace harvel {

std::size_t json_nesting_depth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

Result<nlohmann::json> parse_sync_bytes(std::string_view bytes, const SyncReadLimits& limits) {
  auto text = gunzip_member(bytes, limits.max_inflated);
  if (!text) return err_text(kNotSyncFile);
  if (!is_valid_utf8(*text)) return err_text(kNotSyncFile);
  // The nesting is checked before parsing so no deep structure is ever built.
  if (json_nesting_depth(*text) > limits.max_depth) return err_text(kNotSyncFile);
  auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return err_text(kNotSyncFile);
  if (!doc.is_object()) return err_text(kNotSyncFile);
  auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kSyncFormat)
    return err_text(kNotSyncFile);
  auto version = doc.find("formatVersion");
  if (version != doc.end()) {
    auto v = whole_number(*version);
    if (v && *v > 1) return err_text(kUpdateApp);
  }
  return doc;
}

}  // namespace harvel
