#include "sync/sync_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>

#include "lib/bounded_json.h"
#include "sync/gzip.h"
#include "sync/sync_document.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

// The marker, a newer format's version, the schema's version and the farm's
// identity, as both readings check them.
Result<void> check_format(const nlohmann::json* format, const nlohmann::json* version, const nlohmann::json* schema,
                          const nlohmann::json* farm_id) {
  if (!format || !format->is_string() || format->get_ref<const std::string&>() != kSyncFormat)
    return err_text(kNotSyncFile);
  // Only the number 1 (written 1 or 1.0) is this format (absent: a file from
  // before the member); any number above it, one past a double's range
  // included, is a newer one, anything else no sync file.
  if (version) {
    if (version->is_number() && version->get<double>() > 1) return err_text(kUpdateApp);
    if (!version->is_number() || version->get<double>() != 1) return err_text(kNotSyncFile);
  }
  // A schema's version is a number without fraction from 0 up (absent: counted as 0 by the import).
  if (schema) {
    const double v = schema->is_number() ? schema->get<double>() : -1;
    if (!(v >= 0 && v < 0x1p63 && v == std::floor(v))) return err_text(kNotSyncFile);
  }
  if (!farm_id || !farm_id->is_string() || !is_farm_identity(farm_id->get_ref<const std::string&>()))
    return err_text(kNotSyncFile);
  return {};
}

// The checks of every compact reading, on the text `text` inflates.
Result<CompactDocument> read_document(GunzipReader& text, DocumentPart part, const SyncReadLimits& limits) {
  TextChunks chunks = [&] { return text.next_block(); };
  auto doc = read_compact_document(chunks, part, {limits.max_depth, limits.max_tree_bytes});
  // A file that could not be read says why, whatever the parser made of the text cut short.
  if (text.source_failed()) return std::unexpected(text.outcome().error());
  if (!doc || !text.outcome() || !doc->is_object()) return err_text(kNotSyncFile);
  if (auto checked = check_format(doc->member("format"), doc->member("formatVersion"), doc->member("schema"),
                                  doc->member("farmId"));
      !checked)
    return std::unexpected(checked.error());
  // Every value held to its column: one that fits none of the forms refuses the file whole.
  if (part == DocumentPart::merge)
    if (auto misfit = misfit_value(*doc)) return err_text(std::move(*misfit));
  return std::move(*doc);
}

}  // namespace

Result<nlohmann::json> parse_sync_bytes(std::string_view bytes, const SyncReadLimits& limits) {
  // The reader that imports gives the verdict; the tree is only read for those who look inside.
  if (auto read = read_sync_bytes(bytes, DocumentPart::merge, limits); !read) return std::unexpected(read.error());
  GunzipReader text(bytes, limits.max_inflated);
  // The parser checks UTF-8 as it reads and refuses any byte after the value,
  // so a good parse has drained the member and its trailer.
  auto doc = parse_json_bounded(text.stream(), {limits.max_depth, limits.max_tree_bytes});
  if (!doc || !text.outcome()) return err_text(kNotSyncFile);
  if (!doc->is_object()) return err_text(kNotSyncFile);
  auto member = [&](const char* key) -> const nlohmann::json* {
    auto it = doc->find(key);
    return it == doc->end() ? nullptr : &*it;
  };
  if (auto checked = check_format(member("format"), member("formatVersion"), member("schema"), member("farmId")); !checked)
    return std::unexpected(checked.error());
  return std::move(*doc);
}

Result<CompactDocument> read_sync_bytes(std::string_view bytes, DocumentPart part, const SyncReadLimits& limits) {
  GunzipReader text(bytes, limits.max_inflated);
  return read_document(text, part, limits);
}

Result<CompactDocument> read_sync_file(const std::filesystem::path& path, DocumentPart part,
                                       const SyncReadLimits& limits) {
  auto file = SyncFileBlocks::open(path, limits);
  if (!file) return std::unexpected(file.error());
  GunzipReader text([&file] { return file->next(); }, limits.max_inflated);
  return read_document(text, part, limits);
}

Result<SyncFileBlocks> SyncFileBlocks::open(const std::filesystem::path& path, const SyncReadLimits& limits) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec) return err_text(os_error_text(ec));
  if (status.type() == std::filesystem::file_type::directory) return err_text(os_error_text(EISDIR));
  if (status.type() != std::filesystem::file_type::regular) return err_text(kNotSyncFile);
  // Without waiting: should the name now be a FIFO, the check below refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return err_text(os_error_text(errno));
  SyncFileBlocks file(fd, limits);
  struct stat st{};
  if (::fstat(fd, &st) != 0) return err_text(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return err_text(kNotSyncFile);
  if (static_cast<std::uintmax_t>(st.st_size) > limits.max_file) return err_text(kNotSyncFile);
  return file;
}

SyncFileBlocks::SyncFileBlocks(int fd, const SyncReadLimits& limits)
    : fd_(fd), block_size_(std::max<std::size_t>(1, limits.file_block)), max_file_(limits.max_file),
      block_(std::make_unique<char[]>(block_size_)) {}

Result<std::string_view> SyncFileBlocks::next() {
  for (;;) {
    ssize_t n = ::read(fd_.fd, block_.get(), block_size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err_text(os_error_text(errno));
    read_ += static_cast<std::size_t>(n);
    // The size was checked at opening; a file written to meanwhile is held to it all the same.
    if (read_ > max_file_) return err_text(kNotSyncFile);
    return std::string_view(block_.get(), static_cast<std::size_t>(n));
  }
}

}  // namespace harvel
