#include "lib/sql_functions.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/sqlite.h"
#include "lib/time_bound.h"

namespace harvel {
namespace {

// Each function answers as SQLite's own of the same name does (NULLs, types,
// encodings and errors alike); only the work differs.

// SQLite's step over one character of a text: a lead byte takes every continuation byte after it.
const unsigned char* skip_char(const unsigned char* z) {
  if (*z++ >= 0xc0)
    while ((*z & 0xc0) == 0x80) ++z;
  return z;
}

// SQLite's reading of one character as a code point.
unsigned read_char(const unsigned char*& z) {
  unsigned c = *z++;
  if (c < 0xc0) return c;
  c = c < 0xe0 ? c - 0xc0 : c < 0xf0 ? c - 0xe0 : c < 0xf8 ? c - 0xf0 : c < 0xfc ? c - 0xf8 : c < 0xfe ? c - 0xfc : 0;
  while ((*z & 0xc0) == 0x80) c = (c << 6) + (0x3f & *z++);
  if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
  return c;
}

void append_char(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// An escape that is one of LIKE's wildcards takes that wildcard's place, which
// sqlite3_strlike() does not do: the pattern is written again with an escape of
// its own that it does not hold (a private-use character).
std::string with_own_escape(const unsigned char* pattern, unsigned escape, unsigned& own) {
  std::vector<bool> used(0x1900);
  for (const unsigned char* z = pattern; *z;) {
    unsigned c = read_char(z);
    if (c >= 0xE000 && c < 0xE000 + used.size()) used[c - 0xE000] = true;
  }
  own = 0xE000;
  while (own - 0xE000 + 1 < used.size() && used[own - 0xE000]) ++own;  // a pattern holds fewer characters than these
  std::string out;
  for (const unsigned char* z = pattern; *z;) {
    const unsigned char* start = z;
    if (read_char(z) == escape) {
      append_char(out, own);
      if (!*z) break;
      start = z;
      z = skip_char(z);
    }
    out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(z - start));
  }
  return out;
}

// like(pattern, text[, escape]) and glob(pattern, text): SQLite's matcher, whose
// cost grows with the pattern's bytes times the text's, refused past kMatchBudget.
template <bool kGlob>
void match(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept {
  try {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const int pattern_bytes = sqlite3_value_bytes(argv[0]);
    if (pattern_bytes > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
      return sqlite3_result_error(ctx, kPatternTooComplex, -1);
    unsigned escape = 0;
    if (argc == 3) {
      const unsigned char* esc = sqlite3_value_text(argv[2]);
      if (!esc) return;
      int chars = 0;
      for (const unsigned char* z = esc; *z; z = skip_char(z)) ++chars;
      if (chars != 1) return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      escape = read_char(esc);
    }
    const unsigned char* pattern = sqlite3_value_text(argv[0]);
    const unsigned char* text = sqlite3_value_text(argv[1]);
    if (!pattern || !text) return;
    if (std::int64_t{pattern_bytes} * sqlite3_value_bytes(argv[1]) > kMatchBudget)
      return sqlite3_result_error(ctx, kPatternTooComplex, -1);
    const char* p = reinterpret_cast<const char*>(pattern);
    const char* s = reinterpret_cast<const char*>(text);
    if (kGlob) return sqlite3_result_int(ctx, sqlite3_strglob(p, s) == 0);
    if (escape == '%' || escape == '_') {
      unsigned own = 0;
      const std::string rewritten = with_own_escape(pattern, escape, own);
      return sqlite3_result_int(ctx, sqlite3_strlike(rewritten.c_str(), s, own) == 0);
    }
    sqlite3_result_int(ctx, sqlite3_strlike(p, s, escape) == 0);
  } catch (...) {
    sqlite3_result_error_nomem(ctx);
  }
}

// instr(haystack, needle): the 1-based place of the first match, in characters for
// texts and bytes for two blobs; a linear search instead of a comparison at each place.
void instr(sqlite3_context* ctx, int, sqlite3_value** argv) noexcept {
  const int haystack_type = sqlite3_value_type(argv[0]);
  const int needle_type = sqlite3_value_type(argv[1]);
  if (haystack_type == SQLITE_NULL || needle_type == SQLITE_NULL) return;
  int h_bytes = sqlite3_value_bytes(argv[0]);
  int n_bytes = sqlite3_value_bytes(argv[1]);
  if (n_bytes <= 0) return sqlite3_result_int(ctx, 1);
  struct FreeValue {
    void operator()(sqlite3_value* v) const noexcept { sqlite3_value_free(v); }
  };
  std::unique_ptr<sqlite3_value, FreeValue> h_copy, n_copy;
  const unsigned char* h = nullptr;
  const unsigned char* n = nullptr;
  bool is_text = true;
  if (haystack_type == SQLITE_BLOB && needle_type == SQLITE_BLOB) {
    h = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
    n = static_cast<const unsigned char*>(sqlite3_value_blob(argv[1]));
    is_text = false;
  } else if (haystack_type != SQLITE_BLOB && needle_type != SQLITE_BLOB) {
    h = sqlite3_value_text(argv[0]);
    n = sqlite3_value_text(argv[1]);
  } else {
    // A blob beside a text: both are read as texts, neither argument changed.
    h_copy.reset(sqlite3_value_dup(argv[0]));
    n_copy.reset(sqlite3_value_dup(argv[1]));
    if (!h_copy || !n_copy) return sqlite3_result_error_nomem(ctx);
    h = sqlite3_value_text(h_copy.get());
    h_bytes = sqlite3_value_bytes(h_copy.get());
    n = sqlite3_value_text(n_copy.get());
    n_bytes = sqlite3_value_bytes(n_copy.get());
  }
  if (!n || (h_bytes && !h)) return sqlite3_result_error_nomem(ctx);
  const auto hn = static_cast<std::size_t>(h_bytes), nn = static_cast<std::size_t>(n_bytes);
  for (std::size_t at = 0; at + nn <= hn;) {
    const void* found = ::memmem(h + at, hn - at, n, nn);
    if (!found) break;
    const auto f = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - h);
    if (!is_text) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(f) + 1);
    // A text is searched from the start of each character only.
    if (f == 0 || (h[f] & 0xc0) != 0x80) {
      sqlite3_int64 place = 1;
      for (std::size_t j = 1; j <= f; ++j) place += (h[j] & 0xc0) != 0x80;
      return sqlite3_result_int64(ctx, place);
    }
    at = f + 1;
  }
  sqlite3_result_int(ctx, 0);
}

// replace(text, pattern, replacement): byte for byte as SQLite's, a linear search
// for each match instead of a comparison at each place.
void replace(sqlite3_context* ctx, int, sqlite3_value** argv) noexcept {
  try {
    const unsigned char* str = sqlite3_value_text(argv[0]);
    if (!str) return;
    const auto ns = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    const unsigned char* pattern = sqlite3_value_text(argv[1]);
    if (!pattern) return;
    if (pattern[0] == 0) return sqlite3_result_value(ctx, argv[0]);
    const auto np = static_cast<std::size_t>(sqlite3_value_bytes(argv[1]));
    const unsigned char* rep = sqlite3_value_text(argv[2]);
    if (!rep) return;
    const auto nr = static_cast<std::size_t>(sqlite3_value_bytes(argv[2]));
    const auto limit = static_cast<std::size_t>(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1));
    std::string out;
    out.reserve(ns);
    std::size_t i = 0;
    while (ns - i >= np) {
      const void* found = ::memmem(str + i, ns - i, pattern, np);
      if (!found) break;
      const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - str);
      out.append(reinterpret_cast<const char*>(str + i), at - i);
      out.append(reinterpret_cast<const char*>(rep), nr);
      i = at + np;
      if (out.size() + (ns - i) > limit) return sqlite3_result_error_toobig(ctx);
    }
    out.append(reinterpret_cast<const char*>(str + i), ns - i);
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (...) {
    sqlite3_result_error_nomem(ctx);
  }
}

// trim, ltrim, rtrim (kEnds: 1 the start, 2 the end): SQLite's own steps, whose cost
// grows with the text's length times the characters given, stopped by the time bound.
template <int kEnds>
void trim(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept {
  try {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const unsigned char* in = sqlite3_value_text(argv[0]);
    if (!in) return;
    auto n = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    std::vector<std::string_view> chars;
    if (argc == 1) {
      chars.emplace_back(" ");
    } else {
      const unsigned char* set = sqlite3_value_text(argv[1]);
      if (!set) return;
      for (const unsigned char* z = set; *z;) {
        const unsigned char* next = skip_char(z);
        chars.emplace_back(reinterpret_cast<const char*>(z), static_cast<std::size_t>(next - z));
        z = next;
      }
    }
    sqlite3* db = sqlite3_context_db_handle(ctx);
    std::uint32_t compared = 0;
    // The character of `chars` that `at` (the start or the end) begins with, first in their order; none: chars.size().
    auto first_match = [&](bool at_end, std::size_t& which) -> bool {
      for (which = 0; which < chars.size(); ++which) {
        if ((++compared & 0xffff) == 0 && bound_passed(db)) return false;
        const std::string_view c = chars[which];
        if (c.size() <= n && std::memcmp(at_end ? in + n - c.size() : in, c.data(), c.size()) == 0) break;
      }
      return true;
    };
    auto interrupted = [&] {
      sqlite3_result_error(ctx, sqlite3_errstr(SQLITE_INTERRUPT), -1);
      sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    };
    if (!chars.empty()) {
      std::size_t which = 0;
      if (kEnds & 1) {
        while (n > 0) {
          if (!first_match(false, which)) return interrupted();
          if (which == chars.size()) break;
          in += chars[which].size();
          n -= chars[which].size();
        }
      }
      if (kEnds & 2) {
        while (n > 0) {
          if (!first_match(true, which)) return interrupted();
          if (which == chars.size()) break;
          n -= chars[which].size();
        }
      }
    }
    sqlite3_result_text64(ctx, reinterpret_cast<const char*>(in), n, SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (...) {
    sqlite3_result_error_nomem(ctx);
  }
}

// True when a %c of the format `fmt` of printf(fmt, args...) repeats its character
// more times than the longest value: SQLite's printf then answers NULL, but only
// after counting every repetition, billions with a large precision. The arguments
// are taken as SQLite takes them: '*' widths and precisions and each conversion's value in turn.
bool repeats_past_longest(const unsigned char* fmt, int argc, sqlite3_value** argv, std::int64_t longest) {
  int used = 1;
  auto next_int = [&]() -> int { return used < argc ? static_cast<int>(sqlite3_value_int64(argv[used++])) : 0; };
  for (const unsigned char* z = fmt; *z; ++z) {
    if (*z != '%') continue;
    if (!*++z) break;
    while (std::strchr("-+ #!0,", *z) && *z) ++z;
    if (*z == '*') {
      (void)next_int();
      ++z;
    } else {
      while (*z >= '0' && *z <= '9') ++z;
    }
    std::int64_t precision = -1;
    if (*z == '.') {
      ++z;
      if (*z == '*') {
        const int p = next_int();
        precision = p >= 0 ? p : p >= -2147483647 ? -static_cast<std::int64_t>(p) : -1;
        ++z;
      } else {
        unsigned px = 0;
        for (; *z >= '0' && *z <= '9'; ++z) px = px * 10 + static_cast<unsigned>(*z - '0');
        precision = px & 0x7fffffff;
      }
    }
    if (*z == 'l') {
      if (*++z == 'l') ++z;
    }
    if (!*z) break;
    if (*z == 'c' && precision > longest) return true;
    if (*z == '%' || *z == 'n') continue;
    if (!std::strchr("dsgzqQwcouxXfeEGipr", *z)) break;  // SQLite stops formatting there
    ++used;
  }
  return false;
}

// printf(format, ...) and format(...): SQLite's own, run on a connection of their own
// (the farm connection's name is this one), once the format cannot repeat a character
// past the longest value.
void print(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept {
  try {
    const unsigned char* fmt = argc >= 1 ? sqlite3_value_text(argv[0]) : nullptr;
    if (!fmt) return;
    sqlite3* db = sqlite3_context_db_handle(ctx);
    if (repeats_past_longest(fmt, argc, argv, sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1))) return;
    auto* engine = static_cast<sqlite3*>(sqlite3_user_data(ctx));
    std::string sql = "SELECT printf(?1";
    for (int i = 2; i <= argc; ++i) sql += ", ?" + std::to_string(i);
    sql += ")";
    auto st = prepare(engine, sql);
    if (!st) return sqlite3_result_error(ctx, st.error().c_str(), -1);
    for (int i = 0; i < argc; ++i) sqlite3_bind_value(st->get(), i + 1, argv[i]);
    if (sqlite3_step(st->get()) != SQLITE_ROW) return sqlite3_result_error(ctx, sqlite_message(engine).c_str(), -1);
    sqlite3_result_value(ctx, sqlite3_column_value(st->get(), 0));
  } catch (...) {
    sqlite3_result_error_nomem(ctx);
  }
}

struct Function {
  const char* name;
  int args;
  void (*call)(sqlite3_context*, int, sqlite3_value**);
};

constexpr Function kFunctions[] = {
    {"like", 2, match<false>}, {"like", 3, match<false>}, {"glob", 2, match<true>},
    {"instr", 2, instr},       {"replace", 3, replace},  {"trim", 1, trim<3>},
    {"trim", 2, trim<3>},      {"ltrim", 1, trim<1>},    {"ltrim", 2, trim<1>},
    {"rtrim", 1, trim<2>},     {"rtrim", 2, trim<2>},
};

}  // namespace

Result<void> bound_function_costs(sqlite3* db) {
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kValueMaxBytes);
  sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kLikePatternMaxBytes);
  // printf's own engine, closed with the farm connection.
  sqlite3* engine = nullptr;
  if (sqlite3_open_v2(":memory:", &engine, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(engine);
    return err_text("out of memory");
  }
  sqlite3_limit(engine, SQLITE_LIMIT_LENGTH, kValueMaxBytes);
  sqlite3_limit(engine, SQLITE_LIMIT_FUNCTION_ARG, sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, -1));
  auto close_engine = [](void* e) { sqlite3_close_v2(static_cast<sqlite3*>(e)); };
  for (const char* name : {"printf", "format"}) {
    // The first holds the engine and closes it; the second shares it.
    if (sqlite3_create_function_v2(db, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, engine, print,
                                   nullptr, nullptr, std::string_view(name) == "printf" ? +close_engine : nullptr) !=
        SQLITE_OK)
      return err_text(sqlite_message(db));
  }
  for (const auto& f : kFunctions) {
    if (sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   f.call, nullptr, nullptr, nullptr) != SQLITE_OK)
      return err_text(sqlite_message(db));
  }
  return {};
}

}  // namespace harvel
