#include "sync/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace harvel {
namespace {

constexpr unsigned char kHeader[10] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff};

void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string zlib_text(const z_stream& z, int rc) {
  return z.msg ? std::string(z.msg) : "zlib error " + std::to_string(rc);
}

}  // namespace

Result<std::string> gzip_bytes(std::string_view data) {
  z_stream z{};
  // Negative window bits: a raw deflate stream, so the header and trailer are ours.
  int rc = deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return err_text(zlib_text(z, rc));
  std::string out(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
  uLong crc = crc32(0L, Z_NULL, 0);
  const std::size_t chunk = std::numeric_limits<uInt>::max() / 2;
  std::size_t pos = 0;
  char buf[1 << 16];
  int flush;
  do {
    std::size_t take = std::min(chunk, data.size() - pos);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + pos));
    z.avail_in = static_cast<uInt>(take);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + pos), static_cast<uInt>(take));
    pos += take;
    flush = pos == data.size() ? Z_FINISH : Z_NO_FLUSH;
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
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  put_le32(out, static_cast<std::uint32_t>(crc));
  put_le32(out, static_cast<std::uint32_t>(data.size() & 0xffffffffu));
  return out;
}

// Inflates into a buffer each time the stream runs dry.
struct GunzipReader::Inflater : std::streambuf {
  z_stream z{};
  bool open = false;
  bool finished = false;
  std::string error;  // set once something is wrong; the stream then ends
  std::size_t total = 0;
  std::size_t max_size;
  char buf[1 << 16];

  Inflater(std::string_view bytes, std::size_t max) : max_size(max) {
    if (bytes.size() < 18 || static_cast<unsigned char>(bytes[0]) != 0x1f ||
        static_cast<unsigned char>(bytes[1]) != 0x8b || bytes[2] != 0x08) {
      error = "not a gzip member";
      return;
    }
    if (bytes.size() > std::numeric_limits<uInt>::max()) {
      error = "file too large";
      return;
    }
    // 16 + 15: gzip wrapping only, so zlib checks the header, CRC-32 and length.
    int rc = inflateInit2(&z, 16 + 15);
    if (rc != Z_OK) {
      error = zlib_text(z, rc);
      return;
    }
    open = true;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
  }
  ~Inflater() override {
    if (open) inflateEnd(&z);
  }

  int_type underflow() override {
    while (open && !finished && error.empty()) {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      int rc = inflate(&z, Z_NO_FLUSH);
      std::size_t got = sizeof buf - z.avail_out;
      if (got > max_size - total) {
        error = "inflated content too large";
        break;
      }
      total += got;
      if (rc == Z_STREAM_END) {
        finished = true;
        if (z.avail_in != 0) error = "bytes after the gzip member";
      } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_out == 0)) {
        error = rc == Z_BUF_ERROR ? "truncated gzip stream" : zlib_text(z, rc);
      }
      if (got) {
        setg(buf, buf, buf + got);
        return traits_type::to_int_type(buf[0]);
      }
    }
    return traits_type::eof();
  }
};

GunzipReader::GunzipReader(std::string_view bytes, std::size_t max_size)
    : inflater_(std::make_unique<Inflater>(bytes, max_size)), stream_(inflater_.get()) {}

GunzipReader::~GunzipReader() = default;

std::istream& GunzipReader::stream() { return stream_; }

Result<void> GunzipReader::outcome() const {
  if (!inflater_->error.empty()) return err_text(inflater_->error);
  if (!inflater_->finished) return err_text("the stream was not read to its end");
  return {};
}

Result<std::string> gunzip_member(std::string_view bytes, std::size_t max_size) {
  GunzipReader reader(bytes, max_size);
  std::string out{std::istreambuf_iterator<char>(reader.stream()), std::istreambuf_iterator<char>()};
  if (auto done = reader.outcome(); !done) return std::unexpected(done.error());
  return out;
}

}  // namespace harvel
