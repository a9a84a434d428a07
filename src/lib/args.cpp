/*
 * Reads the named arguments of a command from its JSON request and turns path text into local
 * paths. The typed readers get their value through `member`, check its JSON type and word a
 * failure with `error`, which names key and command. Paths take two steps: `file_path` only sorts
 * the text into URL or plain path, and a bad path is refused later, when `local_path` is called.
 */
#include "lib/args.h"

#include <cctype>
#include <limits>

#include "lib/utf8.h"

namespace harvel {
namespace {

std::string describe(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null: return "null";
    case T::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer:
    case T::number_unsigned: return "integer `" + v.dump() + "`";
    case T::number_float: {
      std::string text = v.dump();
      if (text.find_first_of(".eE") == std::string::npos) text += ".0";
      return "floating point `" + text + "`";
    }
    case T::string: return "string " + v.dump();
    case T::array: return "sequence";
    case T::object: return "map";
    default: return "value";
  }
}

// Takes either an object with `sql` and `params`, other keys being ignored, or a two-element array
// in that order. Its errors name no argument; `statements` adds that.
Result<Stmt> parse_stmt(const nlohmann::json& v) {
  const nlohmann::json* sql = nullptr;
  const nlohmann::json* params = nullptr;
  if (v.is_object()) {
    auto s = v.find("sql");
    if (s == v.end()) return err_text("missing field `sql`");
    auto p = v.find("params");
    if (p == v.end()) return err_text("missing field `params`");
    sql = &*s;
    params = &*p;
  } else if (v.is_array()) {
    if (v.size() != 2)
      return err_text("invalid length " + std::to_string(v.size()) + ", expected struct Stmt with 2 elements");
    sql = &v[0];
    params = &v[1];
  } else {
    return err_text(invalid_type(v, "struct Stmt"));
  }
  if (!sql->is_string()) return err_text(invalid_type(*sql, "a string"));
  if (!params->is_array()) return err_text(invalid_type(*params, "a sequence"));
  return Stmt{sql->get<std::string>(), *params};
}

}  // namespace

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// For key `id` of `open_farm` the text starts "invalid args `id` for command `open_farm`: ",
// followed by the detail.
std::string Args::error(std::string_view key, std::string_view detail) const {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command_).append("`: ").append(detail);
  return out;
}

std::string Args::missing(std::string_view key) const {
  return error(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

// Has three outcomes: an error for a bytes payload, a null pointer for an absent key, and
// otherwise a pointer into `request_.args`, not a copy. Callers must test for the null pointer
// before using the value.
Result<const nlohmann::json*> Args::member(std::string_view key) const {
  if (request_.raw)
    return err_text(error(key, "command " + std::string(command_) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
  // Arguments that are no object, such as null or an array, make each key read as absent.
  if (!request_.args.is_object()) return nullptr;
  auto it = request_.args.find(key);
  return it == request_.args.end() ? nullptr : &*it;
}

// A JSON null is present but of the wrong type here, unlike in `optional_text`, where it equals an
// absent key.
Result<std::string> Args::text(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  if (!*m) return err_text(missing(key));
  if (!(*m)->is_string()) return err_text(error(key, invalid_type(**m, "a string")));
  return (*m)->get<std::string>();
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  if (!*m || (*m)->is_null()) return std::optional<std::string>{};
  if (!(*m)->is_string()) return err_text(error(key, invalid_type(**m, "a string")));
  return std::optional<std::string>((*m)->get<std::string>());
}

// Whole numbers out of range and other types get different errors: -1 and 4294967296 are an
// "invalid value", while 1.0 and "1" are an "invalid type".
Result<std::uint32_t> Args::u32(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  if (!*m) return err_text(missing(key));
  const auto& v = **m;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() <= kMax) return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    return err_text(error(key, "invalid value: " + describe(v) + ", expected u32"));
  }
  if (v.is_number_integer()) {
    if (v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= kMax)
      return static_cast<std::uint32_t>(v.get<std::int64_t>());
    return err_text(error(key, "invalid value: " + describe(v) + ", expected u32"));
  }
  return err_text(error(key, invalid_type(v, "u32")));
}

Result<bool> Args::boolean(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  if (!*m) return err_text(missing(key));
  if (!(*m)->is_boolean()) return err_text(error(key, invalid_type(**m, "a boolean")));
  return (*m)->get<bool>();
}

Result<nlohmann::json> Args::array(std::string_view key) const {
  auto m = member(key);
  if (!m) return std::unexpected(m.error());
  if (!*m) return err_text(missing(key));
  if (!(*m)->is_array()) return err_text(error(key, invalid_type(**m, "a sequence")));
  return **m;
}

// The first bad statement fails the whole list, so a caller gets all of them or none. An empty
// array gives an empty list.
Result<std::vector<Stmt>> Args::statements(std::string_view key) const {
  auto list = array(key);
  if (!list) return std::unexpected(list.error());
  std::vector<Stmt> out;
  out.reserve(list->size());
  for (const auto& item : *list) {
    auto stmt = parse_stmt(item);
    if (!stmt) return err_text(error(key, stmt.error()));
    out.push_back(std::move(*stmt));
  }
  return out;
}

Result<FilePath> Args::file_path(std::string_view key) const {
  auto t = text(key);
  if (!t) return std::unexpected(t.error());
  return parse_file_path(std::move(*t));
}

FilePath parse_file_path(std::string text) {
  // scheme = ALPHA *(ALPHA / DIGIT / "+" / "-" / ".") ":"; one letter is a drive.
  std::size_t colon = text.find(':');
  // Needing two characters before the colon keeps `C:` a path. `/a:b` fails on its first character
  // and `my file:1` on the space, so both stay paths.
  bool url = colon != std::string::npos && colon >= 2 && std::isalpha(static_cast<unsigned char>(text[0]));
  for (std::size_t i = 1; url && i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    url = std::isalnum(c) || c == '+' || c == '-' || c == '.';
  }
  return FilePath{std::move(text), url};
}

// System calls end a path at a NUL and would use a shortened name, so one is refused first.
// Whether the file exists is not checked.
Result<std::filesystem::path> checked_local_path(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return err_text(kNulInPath);
  std::filesystem::path path(text);
  if (!path.is_absolute()) return err_text("path is not absolute: " + std::string(text));
  return path;
}

Result<std::filesystem::path> FilePath::local_path() const {
  if (!is_url) return checked_local_path(text);
  std::string lower = text.substr(0, 5);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "file:") return err_text("unsupported URL scheme in " + text);
  std::string_view rest = std::string_view(text).substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return err_text("file URL with a host: " + text);
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  // The query and fragment are cut before decoding, so an escaped `%3F` or `%23` stays part of the
  // file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string decoded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // `%20` becomes a space; a `%` without two hex digits after it is kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      decoded += static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += rest[i];
    }
  }
  // Escapes can form any bytes, such as a lone `%FF`, so the check must follow the decoding. A
  // `%00` is then refused by `checked_local_path`.
  if (!is_valid_utf8(decoded)) return err_text(kInvalidUtf8Path);
  return checked_local_path(decoded);
}

}  // namespace harvel
