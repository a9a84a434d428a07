// A strict JSON reader (RFC 8259, UTF-8 checked as nlohmann's parser checks it)
// that hands each value to a SAX handler as the text streams past in chunks.
// The handler says, before each string, how much of it to keep: a string it
// will not read is checked and dropped as it goes, never held whole, so the
// memory a read takes does not grow with what it skips.
#pragma once

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <locale.h>
#include <string>
#include <string_view>
#include <vector>

namespace harvel {

// The next chunk of the text, empty at its end. A chunk stays valid until the next call.
using TextChunks = std::function<std::string_view()>;

// What a handler keeps of the string about to be read.
struct StringKeep {
  std::size_t limit = 0;  // bytes kept at most
  bool cut = true;        // past the limit: cut at a character boundary, else the read stops as too large
};

enum class StreamFault { none, syntax, too_large };

template <class Handler>
class JsonStream {
 public:
  // A number's text beyond this is refused: no value the program writes comes near.
  static constexpr std::size_t kMaxNumber = std::size_t{1} << 20;

  JsonStream(const TextChunks& chunks, Handler& handler) : chunks_(chunks), h_(handler) {}

  // One value, then only blanks to the end. On false, `fault()` is this reader's
  // own (syntax, too large) or `none` when the handler refused.
  bool read() {
    int c = get();
    if (c == 0xEF) {  // a byte-order mark, as nlohmann's parser skips it
      if (get() != 0xBB || get() != 0xBF) return syntax();
      c = get();
    }
    unget_if(c);
    if (!value()) return false;
    c = skip_blanks();
    return c < 0 ? true : syntax();
  }
  StreamFault fault() const { return fault_; }

 private:
  static bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  int get() {
    if (p_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*p_++);
  }
  // Only the byte just read is ever put back: it lies in the current chunk.
  void unget_if(int c) {
    if (c >= 0) --p_;
  }
  bool refill() {
    for (;;) {
      std::string_view chunk = chunks_();
      if (chunk.empty()) return false;
      p_ = chunk.data();
      end_ = p_ + chunk.size();
      return true;
    }
  }
  int skip_blanks() {
    for (;;) {
      while (p_ < end_ && blank(static_cast<unsigned char>(*p_))) ++p_;
      if (p_ < end_) return static_cast<unsigned char>(*p_++);
      if (!refill()) return -1;
    }
  }
  bool syntax() {
    fault_ = StreamFault::syntax;
    return false;
  }

  // The value whose first byte is `c`, and every value inside it, without recursion.
  bool value() {
    int c = skip_blanks();
    for (;;) {
      // A value starts at `c`.
      switch (c) {
        case '{': {
          if (!h_.start_object(std::size_t(-1))) return false;
          c = skip_blanks();
          if (c == '}') {
            if (!h_.end_object()) return false;
            break;
          }
          stack_.push_back(true);
          if (!member_key(c)) return false;
          c = skip_blanks();
          continue;
        }
        case '[': {
          if (!h_.start_array(std::size_t(-1))) return false;
          c = skip_blanks();
          if (c == ']') {
            if (!h_.end_array()) return false;
            break;
          }
          stack_.push_back(false);
          continue;
        }
        case '"': {
          if (!read_string(h_.keep_string(), text_)) return false;
          if (!h_.string(text_)) return false;
          release_text();
          break;
        }
        case 't':
          if (!literal("rue") || !h_.boolean(true)) return false;
          break;
        case 'f':
          if (!literal("alse") || !h_.boolean(false)) return false;
          break;
        case 'n':
          if (!literal("ull") || !h_.null()) return false;
          break;
        default:
          if (c == '-' || (c >= '0' && c <= '9')) {
            if (!number(c, h_.ignores_scalar())) return false;
            break;
          }
          return syntax();
      }
      // After a value: close what ends here, or go on to the next value.
      for (;;) {
        if (stack_.empty()) return true;
        c = skip_blanks();
        const bool object = stack_.back();
        if (c == ',') {
          c = skip_blanks();
          if (object) {
            if (!member_key(c)) return false;
            c = skip_blanks();
          }
          break;
        }
        if (c != (object ? '}' : ']')) return syntax();
        stack_.pop_back();
        if (!(object ? h_.end_object() : h_.end_array())) return false;
      }
    }
  }

  // A member's key starting at `c`, and its colon.
  bool member_key(int c) {
    if (c != '"') return syntax();
    if (!read_string(h_.keep_key(), key_)) return false;
    if (!h_.key(key_)) return false;
    return skip_blanks() == ':' ? true : syntax();
  }

  bool literal(const char* rest) {
    for (; *rest; ++rest)
      if (get() != static_cast<unsigned char>(*rest)) return syntax();
    return true;
  }

  // A large kept string gave its bytes to the handler's copy: give the memory back.
  void release_text() {
    if (text_.capacity() > (std::size_t{1} << 20)) std::string().swap(text_);
  }

  // Appends one character's bytes, or marks the string cut from here on.
  bool keep(std::string& out, const char* bytes, std::size_t n) {
    if (cut_) return true;
    if (out.size() + n <= keep_.limit) {
      out.append(bytes, n);
      return true;
    }
    if (!keep_.cut) {
      fault_ = StreamFault::too_large;
      return false;
    }
    cut_ = true;
    return true;
  }

  int hex4() {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      int c = get();
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  }

  static std::size_t utf8_of(std::uint32_t cp, char* out) {
    if (cp < 0x80) {
      out[0] = static_cast<char>(cp);
      return 1;
    }
    if (cp < 0x800) {
      out[0] = static_cast<char>(0xC0 | (cp >> 6));
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
      return 2;
    }
    if (cp < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (cp >> 12));
      out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
      return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }

  // The rest of a string whose opening quote was read, into `out` as `wanted` says.
  bool read_string(StringKeep wanted, std::string& out) {
    out.clear();
    keep_ = wanted;
    cut_ = false;
    for (;;) {
      if (p_ == end_ && !refill()) return syntax();
      // Plain ASCII runs are the bulk of any document: taken a run at a time.
      const char* run = p_;
      while (p_ < end_) {
        auto b = static_cast<unsigned char>(*p_);
        if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
        ++p_;
      }
      if (p_ != run && !cut_) {
        std::size_t n = static_cast<std::size_t>(p_ - run);
        std::size_t room = keep_.limit - out.size();
        if (n <= room) {
          out.append(run, n);
        } else if (!keep_.cut) {
          fault_ = StreamFault::too_large;
          return false;
        } else {
          out.append(run, room);
          cut_ = true;
        }
      }
      if (p_ == end_) continue;
      int b = static_cast<unsigned char>(*p_++);
      if (b == '"') return true;
      if (b < 0x20) return syntax();
      char bytes[4];
      if (b == '\\') {
        int e = get();
        char one;
        switch (e) {
          case '"': one = '"'; break;
          case '\\': one = '\\'; break;
          case '/': one = '/'; break;
          case 'b': one = '\b'; break;
          case 'f': one = '\f'; break;
          case 'n': one = '\n'; break;
          case 'r': one = '\r'; break;
          case 't': one = '\t'; break;
          case 'u': {
            int cp = hex4();
            if (cp < 0) return syntax();
            std::uint32_t code = static_cast<std::uint32_t>(cp);
            if (code >= 0xD800 && code <= 0xDBFF) {
              if (get() != '\\' || get() != 'u') return syntax();
              int low = hex4();
              if (low < 0xDC00 || low > 0xDFFF) return syntax();
              code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
              return syntax();
            }
            if (!keep(out, bytes, utf8_of(code, bytes))) return false;
            continue;
          }
          default: return syntax();
        }
        if (!keep(out, &one, 1)) return false;
        continue;
      }
      // A multi-byte sequence: shortest form, no surrogates, at most U+10FFFF.
      int more;
      int lo = 0x80, hi = 0xBF;
      if (b >= 0xC2 && b <= 0xDF) more = 1;
      else if (b == 0xE0) more = 2, lo = 0xA0;
      else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) more = 2;
      else if (b == 0xED) more = 2, hi = 0x9F;
      else if (b == 0xF0) more = 3, lo = 0x90;
      else if (b >= 0xF1 && b <= 0xF3) more = 3;
      else if (b == 0xF4) more = 3, hi = 0x8F;
      else return syntax();
      bytes[0] = static_cast<char>(b);
      for (int i = 1; i <= more; ++i) {
        int c = get();
        if (c < lo || c > hi) return syntax();
        lo = 0x80, hi = 0xBF;
        bytes[i] = static_cast<char>(c);
      }
      if (!keep(out, bytes, static_cast<std::size_t>(more + 1))) return false;
    }
  }

  // A number starting with `c`, given to the handler as nlohmann's parser gives it:
  // a whole number as a signed (negative) or unsigned one when it fits, else a double.
  bool number(int c, bool ignored) {
    std::string& t = number_;
    t.clear();
    auto push = [&](int ch) {
      if (t.size() >= kMaxNumber) {
        fault_ = StreamFault::too_large;
        return false;
      }
      t.push_back(static_cast<char>(ch));
      return true;
    };
    auto digits = [&](bool at_least_one) {
      int n = 0;
      for (;;) {
        int d = get();
        if (d < '0' || d > '9') {
          unget_if(d);
          return n > 0 || !at_least_one ? true : syntax();
        }
        if (!push(d)) return false;
        ++n;
      }
    };
    bool whole = true;
    if (c == '-') {
      push(c);
      c = get();
      if (c < '0' || c > '9') return syntax();
    }
    push(c);
    if (c != '0' && !digits(false)) return false;
    int d = get();
    if (d == '.') {
      whole = false;
      if (!push(d) || !digits(true)) return false;
      d = get();
    }
    if (d == 'e' || d == 'E') {
      whole = false;
      if (!push(d)) return false;
      d = get();
      if (d == '+' || d == '-') {
        if (!push(d)) return false;
      } else {
        unget_if(d);
      }
      if (!digits(true)) return false;
    } else {
      unget_if(d);
    }
    // A short whole number is valid whatever its value: one the handler ignores needs no conversion.
    if (ignored && whole && t.size() <= 18) return true;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (whole) {
      if (t[0] == '-') {
        std::int64_t v;
        auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) return h_.number_integer(v);
      } else {
        std::uint64_t v;
        auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) return h_.number_unsigned(v);
      }
    }
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    double v = strtod_l(first, nullptr, c_locale);
    // nlohmann refuses what overflows a double; a handler may take it where it means "above any".
    if (!std::isfinite(v) && !h_.takes_overflow()) return syntax();
    static const std::string kNoText;
    return h_.number_float(v, kNoText);
  }

  const TextChunks& chunks_;
  Handler& h_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::vector<bool> stack_;  // true: an object
  std::string text_, key_, number_;
  StringKeep keep_;
  bool cut_ = false;
  StreamFault fault_ = StreamFault::none;
};

}  // namespace harvel
