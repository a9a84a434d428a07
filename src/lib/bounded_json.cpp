#include "lib/bounded_json.h"

namespace harvel {
namespace {

using nlohmann::json;

// Rough heap cost of each piece of a parsed tree, allocator overhead included,
// so that a flood of tiny values is counted at what it really takes.
constexpr std::size_t kValue = 2 * sizeof(json);  // its slot, with the parent's growth slack
constexpr std::size_t kContainer = 64;             // the vector or map an array or object allocates
constexpr std::size_t kMember = 96;                // a map node holding a key and its value
constexpr std::size_t kString = 48;                // a string's own allocation

// Builds the tree through nlohmann's own DOM builder, refusing at the first bound crossed.
class BoundedBuilder {
 public:
  BoundedBuilder(json& out, const JsonBounds& bounds) : dom_(out, false), bounds_(bounds) {}

  bool null() { return charge(kValue) && dom_.null(); }
  bool boolean(bool v) { return charge(kValue) && dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return charge(kValue) && dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return charge(kValue) && dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) {
    return charge(kValue) && dom_.number_float(v, s);
  }
  bool string(json::string_t& s) { return charge(kValue + kString + s.size()) && dom_.string(s); }
  bool binary(json::binary_t& b) { return charge(kValue + kString + b.size()) && dom_.binary(b); }
  bool start_object(std::size_t n) { return enter() && charge(kValue + kContainer) && dom_.start_object(n); }
  bool key(json::string_t& k) { return charge(kMember + k.size()) && dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && charge(kValue + kContainer) && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    fault_ = JsonFault::syntax;
    return false;
  }

  JsonFault fault() const { return fault_; }

 private:
  bool enter() {
    if (++depth_ <= bounds_.max_depth) return true;
    fault_ = JsonFault::too_deep;
    return false;
  }
  bool charge(std::size_t bytes) {
    if (bytes <= bounds_.max_tree_bytes - used_) {  // used_ never passes the bound
      used_ += bytes;
      return true;
    }
    fault_ = JsonFault::too_large;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const JsonBounds& bounds_;
  std::size_t depth_ = 0;
  std::size_t used_ = 0;
  JsonFault fault_ = JsonFault::syntax;
};

template <class Input>
std::expected<json, JsonFault> parse_with(Input&& input, const JsonBounds& bounds) {
  json out;
  BoundedBuilder builder(out, bounds);
  if (!json::sax_parse(std::forward<Input>(input), &builder)) return std::unexpected(builder.fault());
  return out;
}

}  // namespace

std::expected<json, JsonFault> parse_json_bounded(std::string_view text, const JsonBounds& bounds) {
  return parse_with(text, bounds);
}

std::expected<json, JsonFault> parse_json_bounded(std::istream& in, const JsonBounds& bounds) {
  return parse_with(in, bounds);
}

}  // namespace harvel
