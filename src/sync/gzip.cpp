#include "sync/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace harvel {
namespace {

constexpr unsigned char kHeader[10] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff};

void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string zlib_text(const z_stream& z, int rc) {
  return z.msg ? std::string(z.msg) : "zlib error " + std::to_string(rc);
}

// Raw deflate of `data` at level 6, primed with `dictionary` (the 32 KiB before
// it). A part that is not the last ends on a byte boundary with a sync flush and
// no final block, so the parts put end to end make one deflate stream.
Result<std::string> deflate_part(std::string_view dictionary, std::string_view data, bool last) {
  z_stream z{};
  // Negative window bits: a raw deflate stream, so the header and trailer are ours.
  int rc = deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return err_text(zlib_text(z, rc));
  if (!dictionary.empty()) {
    rc = deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
    if (rc != Z_OK) {
      deflateEnd(&z);
      return err_text(zlib_text(z, rc));
    }
  }
  std::string out;
  out.reserve(data.size() / 3 + 64);
  const std::size_t chunk = std::numeric_limits<uInt>::max() / 2;
  std::size_t pos = 0;
  char buf[1 << 16];
  int flush;
  do {
    std::size_t take = std::min(chunk, data.size() - pos);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + pos));
    z.avail_in = static_cast<uInt>(take);
    pos += take;
    flush = pos < data.size() ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) {
        deflateEnd(&z);
        return err_text(zlib_text(z, rc));
      }
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  } while (pos < data.size());
  deflateEnd(&z);
  return out;
}

// Parts of a large text are deflated on several threads.
constexpr std::size_t kPartSize = 1 << 20;
constexpr std::size_t kWindow = 32 << 10;

}  // namespace

Result<std::string> gzip_bytes(std::string_view data) {
  const std::size_t parts = std::max<std::size_t>(1, (data.size() + kPartSize - 1) / kPartSize);
  std::vector<Result<std::string>> deflated(parts, std::string());
  std::vector<uLong> crcs(parts);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < parts;) {
      std::size_t from = i * kPartSize;
      std::string_view part = data.substr(from, kPartSize);
      std::string_view dictionary = data.substr(from - std::min(from, kWindow), std::min(from, kWindow));
      // No exception may leave a helper thread: an allocation that fails is this part's error.
      try {
        deflated[i] = deflate_part(dictionary, part, i + 1 == parts);
      } catch (const std::exception& e) {
        deflated[i] = std::unexpected(std::string(e.what()));
      }
      crcs[i] = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size()));
    }
  };
  const std::size_t threads = std::min<std::size_t>(parts, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  std::string out(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
  std::size_t total = out.size() + 8;
  for (const auto& d : deflated) {
    if (!d) return std::unexpected(d.error());
    total += d->size();
  }
  out.reserve(total);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t i = 0; i < parts; ++i) {
    out += *deflated[i];
    std::size_t length = std::min(kPartSize, data.size() - std::min(data.size(), i * kPartSize));
    crc = crc32_combine(crc, crcs[i], static_cast<z_off_t>(length));
  }
  put_le32(out, static_cast<std::uint32_t>(crc));
  put_le32(out, static_cast<std::uint32_t>(data.size() & 0xffffffffu));
  return out;
}

// Inflates on a helper thread a few blocks ahead of the reader, so that
// inflating and parsing overlap. The helper alone calls the source, and only
// when zlib has used the last piece, so a file source holds one piece at a
// time. What the helper finds wrong reaches the reader only after every byte
// that came before it, when the reader asks for more.
struct GunzipReader::Inflater : std::streambuf {
  static constexpr std::size_t kPiece = 1 << 16;  // what one call to inflate may add
  static constexpr std::size_t kBlock = 16 * kPiece;
  static constexpr std::size_t kAhead = 4;
  static constexpr std::size_t kMaxInput = std::size_t{1} << 30;  // what zlib takes at once (its counts are 32-bit)

  struct Block {
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(kBlock);
    std::size_t size = 0;
  };

  // How the stream ended: a whole member, or what was wrong (the stream then ends).
  struct End {
    bool finished = false;
    std::string error;
    bool source_failed = false;  // `error` is the source's own text
  };

  // The reader's own, once the stream has ended.
  End end;
  std::unique_ptr<Block> current;

  // The helper's own, set up before it starts.
  ByteChunks source;
  std::string_view pending;  // what the source gave that zlib has not taken yet
  bool source_done = false;
  z_stream z{};
  bool open = false;
  std::size_t total = 0;
  std::size_t max_size;

  // Between the two.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Block>> ready, spare;
  bool last_queued = false;  // the helper is done; `queued_end` holds how it ended
  End queued_end;
  bool stop = false;  // the reader is gone
  std::thread helper;

  Inflater(ByteChunks from, std::size_t max) : source(std::move(from)), max_size(max) {
    // 16 + 15: gzip wrapping only, so zlib checks the header (anything that is
    // not gzip fails there), the CRC-32 and the length.
    int rc = inflateInit2(&z, 16 + 15);
    if (rc != Z_OK) {
      end.error = zlib_text(z, rc);
      return;
    }
    open = true;
    for (std::size_t i = 0; i < kAhead; ++i) spare.push_back(std::make_unique<Block>());
    helper = std::thread([this] { inflate_ahead(); });
  }
  ~Inflater() override {
    if (!open) return;
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    helper.join();
    inflateEnd(&z);
  }

  // Hands zlib more input once it has taken all it had, from the source when
  // nothing is pending. False when the source failed (`out` says so).
  bool refill(End& out) {
    while (z.avail_in == 0 && !(pending.empty() && source_done)) {
      if (pending.empty()) {
        auto piece = source();
        if (!piece) {
          out.error = piece.error();
          out.source_failed = true;
          return false;
        }
        source_done = piece->empty();
        pending = *piece;
      }
      std::size_t take = std::min(pending.size(), kMaxInput);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pending.data()));
      z.avail_in = static_cast<uInt>(take);
      pending.remove_prefix(take);
    }
    return true;
  }

  // One call to inflate into `out`: the bytes to hand on. Fills `out_end`
  // when the stream ends there.
  std::size_t inflate_piece(char* out, End& out_end) {
    if (!refill(out_end)) return 0;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = kPiece;
    int rc = inflate(&z, Z_NO_FLUSH);
    std::size_t got = kPiece - z.avail_out;
    if (got > max_size - total) {
      out_end.error = kInflatedTooLarge;
      return 0;
    }
    total += got;
    if (rc == Z_STREAM_END) {
      out_end.finished = true;
      // Nothing may follow the member, in this piece or in a later one.
      bool more = z.avail_in != 0 || !pending.empty() || (refill(out_end) && z.avail_in != 0);
      if (more) out_end.error = "bytes after the gzip member";
    } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_out == 0)) {
      out_end.error = rc == Z_BUF_ERROR ? "truncated gzip stream" : zlib_text(z, rc);
    }
    return got;
  }

  // The helper thread: no exception may leave it (that would end the program);
  // one thrown by the source or an allocation ends the stream as its error.
  void inflate_ahead() {
    try {
      inflate_blocks();
    } catch (const std::exception& e) {
      end_with(e.what());
    } catch (...) {
      end_with("inflating failed");
    }
  }

  void end_with(const char* error) {
    {
      std::lock_guard lock(mutex);
      last_queued = true;
      queued_end = End{false, error, false};
    }
    changed.notify_all();
  }

  void inflate_blocks() {
    End here;
    while (!here.finished && here.error.empty()) {
      std::unique_ptr<Block> block;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || !spare.empty(); });
        if (stop) return;
        block = std::move(spare.front());
        spare.pop_front();
      }
      block->size = 0;
      while (block->size + kPiece <= kBlock && !here.finished && here.error.empty())
        block->size += inflate_piece(block->bytes.get() + block->size, here);
      {
        std::lock_guard lock(mutex);
        if (block->size) ready.push_back(std::move(block));
        else spare.push_back(std::move(block));
        if (here.finished || !here.error.empty()) {
          last_queued = true;
          queued_end = here;
        }
      }
      changed.notify_all();
    }
  }

  std::string_view next_block() {
    if (underflow() == traits_type::eof()) return {};
    std::string_view out(gptr(), static_cast<std::size_t>(egptr() - gptr()));
    setg(egptr(), egptr(), egptr());
    return out;
  }

  int_type underflow() override {
    if (!open || end.finished || !end.error.empty()) return traits_type::eof();
    std::unique_lock lock(mutex);
    if (current) spare.push_back(std::move(current));
    changed.notify_all();
    changed.wait(lock, [&] { return !ready.empty() || last_queued; });
    if (ready.empty()) {
      end = queued_end;
      return traits_type::eof();
    }
    current = std::move(ready.front());
    ready.pop_front();
    setg(current->bytes.get(), current->bytes.get(), current->bytes.get() + current->size);
    return traits_type::to_int_type(current->bytes[0]);
  }
};

GunzipReader::GunzipReader(std::string_view bytes, std::size_t max_size)
    : GunzipReader(ByteChunks([bytes, given = false]() mutable -> Result<std::string_view> {
                     if (given) return std::string_view();
                     given = true;
                     return bytes;
                   }),
                   max_size) {}

GunzipReader::GunzipReader(ByteChunks source, std::size_t max_size)
    : inflater_(std::make_unique<Inflater>(std::move(source), max_size)), stream_(inflater_.get()) {}

GunzipReader::~GunzipReader() = default;

std::istream& GunzipReader::stream() { return stream_; }

std::string_view GunzipReader::next_block() { return inflater_->next_block(); }

Result<void> GunzipReader::outcome() const {
  if (!inflater_->end.error.empty()) return err_text(inflater_->end.error);
  if (!inflater_->end.finished) return err_text("the stream was not read to its end");
  return {};
}

bool GunzipReader::source_failed() const { return inflater_->end.source_failed; }

Result<std::string> gunzip_member(std::string_view bytes, std::size_t max_size) {
  GunzipReader reader(bytes, max_size);
  std::string out;
  // The trailer gives an honest member's size (modulo 2^32): room for it at once,
  // so that a large text is not copied as it grows. Room a lying trailer asks
  // for (within the cap) is never written, so it takes no memory.
  if (bytes.size() >= 18) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < 4; ++i) size |= std::size_t{static_cast<unsigned char>(bytes[bytes.size() - 4 + i])} << (8 * i);
    out.reserve(std::min(size, max_size));
  }
  std::istream& in = reader.stream();
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) out.append(block, static_cast<std::size_t>(in.gcount()));
  if (auto done = reader.outcome(); !done) return std::unexpected(done.error());
  return out;
}

}  // namespace harvel
