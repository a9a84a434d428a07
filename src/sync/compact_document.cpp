#include "sync/compact_document.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "farms/farm_names.h"

#include "sync/sync_tables.h"
#include "sync/text_caps.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 8> kHead = {"animals", "device",  "exportedAt",    "farmId",
                                                   "farmName", "format", "formatVersion", "schema"};
constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::int64_t kInlineMax = (std::int64_t{1} << 60) - 1;  // whole numbers kept in the item itself
// Rough heap cost of a value kept as a tree (arrays and objects inside a row,
// a head member that is one), as the bounded parser counts it.
constexpr std::size_t kTreeValue = 2 * sizeof(json);
constexpr std::size_t kTreeMember = 96;
constexpr std::size_t kTreeString = 48;

// Every value of the head is cut as it is read to the length of a farm name:
// what the texts shown (peek, summary, audit row) keep, and more than the
// marker and a farm identity, which a text cut there can no longer be.
constexpr std::size_t kKeyBytes = 64;  // longer than any name the reader looks for
// What a peek may hold of the head members it keeps whole (farmId, a member
// that is an array or object): a peek's memory does not grow with the file.
constexpr std::size_t kPeekHeldBytes = std::size_t{16} << 20;

bool is_head(std::string_view key) {
  for (auto k : kHead)
    if (k == key) return true;
  return false;
}

std::size_t table_index(std::string_view name) {
  auto tables = synced_tables();
  for (std::size_t i = 0; i < tables.size(); ++i)
    if (tables[i].name == name) return i;
  return tables.size();
}

}  // namespace

std::string_view DocItem::text() const {
  if (!is_string()) return {};
  const char* at = reinterpret_cast<const char*>(bits_ >> 3);
  std::uint32_t size;
  std::memcpy(&size, at, sizeof size);
  return {at + sizeof size, size};
}

std::optional<std::int64_t> DocItem::whole() const {
  switch (bits_ & 7) {
    case kInt: return static_cast<std::int64_t>(bits_) >> 3;
    case kOther: return whole_number(doc_->others_[bits_ >> 3]);
    default: return std::nullopt;
  }
}

SqlValue DocItem::sql_value() const {
  switch (bits_ & 7) {
    case kFalse: return std::int64_t{0};
    case kTrue: return std::int64_t{1};
    case kInt: return static_cast<std::int64_t>(bits_) >> 3;
    case kString: return std::string(text());
    case kOther: return json_to_sql_value(doc_->others_[bits_ >> 3]);
    default: return std::monostate{};
  }
}

json DocItem::to_json() const {
  switch (bits_ & 7) {
    case kFalse: return false;
    case kTrue: return true;
    case kInt: return static_cast<std::int64_t>(bits_) >> 3;
    case kString: return std::string(text());
    case kOther: return doc_->others_[bits_ >> 3];
    default: return nullptr;
  }
}

const json* CompactDocument::member(std::string_view key) const {
  auto it = head_.find(key);
  return it == head_.end() ? nullptr : &it->second;
}

const DocTable* CompactDocument::table(std::string_view name) const {
  if (!tables_object_) return nullptr;
  std::size_t i = table_index(name);
  return i < tables_.size() && tables_[i] ? &*tables_[i] : nullptr;
}

DocRow CompactDocument::cols(const DocTable& table) const {
  if (!table.cols || table.cols->ends.empty()) return DocRow(this, nullptr, 0, false);
  return DocRow(this, table.cols->items.data(), table.cols->items.size(), true);
}

// The SAX handler that fills a document: each array or object opens a frame
// that says what its values are for.
class DocumentBuilder {
 public:
  DocumentBuilder(CompactDocument& doc, DocumentPart part, const JsonBounds& bounds)
      : doc_(doc), part_(part), bounds_(bounds) {
    doc_.tables_.resize(synced_tables().size());
  }

  bool null() { return scalar(json(nullptr)); }
  bool boolean(bool v) { return scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return scalar(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return scalar(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return scalar(json(v)); }
  bool string(json::string_t& s) {
    if (!capture_) {
      Slot to = slot();
      if (to == Slot::item) {
        cut_to_chars(s, item_cap());
        if (tombstone_key()) {
          // A tombstone's texts are kept once, however often the file repeats them.
          auto known = tomb_strings_.find(s);
          if (known != tomb_strings_.end()) return item(known->second);
          if (!store_string(s)) return false;
          tomb_strings_.emplace(DocItem(&doc_, last_string_).text(), last_string_);
          return item(last_string_);
        }
        return store_string(s) && item(last_string_);
      }
      if (to == Slot::skip) return true;
    }
    if (capture_) return capture_string(s);
    return scalar(json(std::move(s)));
  }
  bool binary(json::binary_t&) { return false; }  // JSON text has none

  // How much of the next string value to keep: all of one the merge reads (within
  // the bound), the first characters of a head text, nothing of one it skips.
  StringKeep keep_string() const {
    if (capture_) return keep_chars(budget_);
    switch (slot()) {
      case Slot::item: return keep_chars(item_cap());
      case Slot::head: return keep_chars(kFarmNameMaxChars);
      default: return {0, true};
    }
  }
  // A number too large for a double is kept only as a format's version, where it is a newer one.
  bool takes_overflow() const { return !capture_ && slot() == Slot::head && key_ == "formatVersion"; }
  // A scalar here changes nothing (a skipped member, an entry of a list that is
  // no row): the reader need not even convert it.
  bool ignores_scalar() const {
    if (capture_) return false;
    Slot to = slot();
    return to == Slot::skip || to == Slot::entry;
  }
  // Keys outside a kept tree are only compared with short names: a longer one
  // is cut, and then matches none of them.
  StringKeep keep_key() const {
    if (capture_) return keep_chars(budget_);
    return {kKeyBytes, true};
  }

  bool key(json::string_t& k) {
    if (capture_) {
      if (!spend_text(k, 3)) return true;  // quotes and colon
      return charge(kTreeMember + k.size()) && capture_->key(k);
    }
    key_ = k;
    return true;
  }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    fault_ = JsonFault::syntax;
    return false;
  }
  JsonFault fault() const { return fault_; }

 private:
  enum class Frame : std::uint8_t { root, skip, tables, table, list, row };
  // What the next value is for.
  enum class Slot : std::uint8_t { root, skip, head, settings, tombstones, tables, table, cols, rows, entry, item };
  struct Level {
    Frame frame;
    DocRows* rows = nullptr;   // list or row: where its entries or items go
    DocTable* table = nullptr;  // table, its rows' list and each row: the one being read
  };

  // How many characters of the next string item are kept (see text_caps.h).
  std::size_t item_cap() const {
    const Level& row = stack_.back();
    const DocRows& rows = *row.rows;
    const std::size_t at = rows.items.size() - (rows.ends.empty() ? 0 : rows.ends.back());
    auto text_at = [&](const DocRows& of, std::size_t begin, std::size_t i) -> std::string_view {
      return begin + i < of.items.size() ? DocItem(&doc_, of.items[begin + i]).text() : std::string_view();
    };
    if (row.table) {
      if (row.table->cols && &rows == &*row.table->cols) return kKeyMaxChars;
      if (!row.table->cols || table_of(row.table).empty()) return kTextMaxChars;
      return text_cap(table_of(row.table), text_at(*row.table->cols, 0, at));
    }
    const std::size_t begin = rows.ends.empty() ? 0 : rows.ends.back();
    if (doc_.settings_ && &rows == &*doc_.settings_)
      return at == 0 ? kKeyMaxChars : at == 1 ? setting_cap(text_at(rows, begin, 0)) : kTextMaxChars;
    // A tombstone's time is read as a whole number only: nothing of a text there is needed.
    if (doc_.tombstones_ && &rows == &*doc_.tombstones_) return at == 0 ? kKeyMaxChars : at == 1 ? kTextMaxChars : 0;
    return kTextMaxChars;
  }

  // The name of the synced table whose member `table` is.
  std::string_view table_of(const DocTable* table) const {
    for (std::size_t i = 0; i < doc_.tables_.size(); ++i)
      if (doc_.tables_[i] && &*doc_.tables_[i] == table) return synced_tables()[i].name;
    return {};
  }

  Slot slot() const {
    if (stack_.empty()) return Slot::root;
    const Level& top = stack_.back();
    switch (top.frame) {
      case Frame::root:
        if (is_head(key_)) return Slot::head;
        if (part_ == DocumentPart::head) return Slot::skip;
        if (key_ == "settings") return Slot::settings;
        if (key_ == "tombstones") return Slot::tombstones;
        if (key_ == "tables") return Slot::tables;
        return Slot::skip;
      case Frame::tables: return table_index(key_) < doc_.tables_.size() ? Slot::table : Slot::skip;
      case Frame::table:
        if (key_ == "cols") return Slot::cols;
        if (key_ == "rows") return Slot::rows;
        return Slot::skip;
      case Frame::list: return Slot::entry;
      case Frame::row: return Slot::item;
      case Frame::skip: return Slot::skip;
    }
    return Slot::skip;
  }

  static std::uint64_t int_bits(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 3) | DocItem::kInt; }
  std::uint64_t other_bits(json v) {
    doc_.others_.push_back(std::move(v));
    doc_.held_ += sizeof(json);  // counted against the bound by the next charge
    return ((doc_.others_.size() - 1) << 3) | DocItem::kOther;
  }

  // A value that is no array or object.
  bool scalar(json value) {
    if (capture_) {
      // Its text, and the comma or bracket after it.
      if (!spend(value.dump().size() + 1)) return true;
      if (!charge(kTreeValue)) return false;
      switch (value.type()) {
        case json::value_t::null: return capture_->null();
        case json::value_t::boolean: return capture_->boolean(value.get<bool>());
        case json::value_t::number_integer: return capture_->number_integer(value.get<std::int64_t>());
        case json::value_t::number_unsigned: return capture_->number_unsigned(value.get<std::uint64_t>());
        default: return capture_->number_float(value.get<double>(), {});
      }
    }
    switch (slot()) {
      case Slot::root: return true;  // not an object: the reader refuses it
      case Slot::head: {
        if (value.is_string()) value = cap_farm_name(value.get_ref<const std::string&>());
        std::size_t extra = value.is_string() ? value.get_ref<const std::string&>().size() : 0;
        if (!charge(kTreeValue + kTreeString + extra)) return false;
        doc_.head_[key_] = std::move(value);
        return true;
      }
      case Slot::settings: doc_.settings_.reset(); return true;
      case Slot::tombstones: doc_.tombstones_.reset(); return true;
      case Slot::tables: clear_tables(false); return true;
      case Slot::table: doc_.tables_[table_index(key_)].emplace(); return true;
      case Slot::cols: stack_.back().table->cols.reset(); return true;
      case Slot::rows: stack_.back().table->rows.reset(); return true;
      case Slot::entry: return true;  // no row: nothing reads it
      case Slot::item: return item(item_bits(std::move(value)));
      case Slot::skip: return true;
    }
    return true;
  }

  // The item form of a value that is no string: small whole numbers inline, the rest kept aside.
  std::uint64_t item_bits(json value) {
    switch (value.type()) {
      case json::value_t::null: return DocItem::kNull;
      case json::value_t::boolean: return value.get<bool>() ? DocItem::kTrue : DocItem::kFalse;
      case json::value_t::number_integer: {
        auto v = value.get<std::int64_t>();
        if (v >= -kInlineMax && v <= kInlineMax) return int_bits(v);
        break;
      }
      case json::value_t::number_unsigned: {
        auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(kInlineMax)) return int_bits(static_cast<std::int64_t>(v));
        break;
      }
      default: break;
    }
    return other_bits(std::move(value));
  }

  bool open(bool array) {
    if (++depth_ > bounds_.max_depth) {
      fault_ = JsonFault::too_deep;
      return false;
    }
    if (capture_) {
      ++capture_depth_;
      // Its opening bracket, and the comma or bracket after it.
      if (!spend(2)) return true;
      ++fed_depth_;
      return charge(kTreeValue + 64) && (array ? capture_->start_array(0) : capture_->start_object(0));
    }
    switch (slot()) {
      case Slot::root:
        doc_.object_ = !array;
        return push({array ? Frame::skip : Frame::root});
      case Slot::head: return begin_capture(doc_.head_[key_], array, kFarmNameMaxChars);
      case Slot::settings: return list_or_skip(doc_.settings_, array);
      case Slot::tombstones: return list_or_skip(doc_.tombstones_, array);
      case Slot::tables:
        clear_tables(!array);
        return push({array ? Frame::skip : Frame::tables});
      case Slot::table: {
        auto& t = doc_.tables_[table_index(key_)].emplace();
        t.object = !array;
        return push({array ? Frame::skip : Frame::table, nullptr, &t});
      }
      case Slot::cols: {
        DocTable* table = stack_.back().table;
        table->cols.reset();
        if (!array) return push({Frame::skip});
        return push({Frame::row, &table->cols.emplace(), table});
      }
      case Slot::rows: {
        DocTable* table = stack_.back().table;
        if (!list_or_skip(table->rows, array)) return false;
        stack_.back().table = table;
        return true;
      }
      case Slot::entry:
        if (!array) return push({Frame::skip});
        return push({Frame::row, stack_.back().rows, stack_.back().table});
      case Slot::item: {
        const std::size_t cap = item_cap();
        return item(other_bits(json())) && begin_capture(doc_.others_.back(), array, cap);
      }
      case Slot::skip: return push({Frame::skip});
    }
    return false;
  }

  bool close() {
    --depth_;
    if (capture_) {
      // Only the brackets opened before the budget ran out are in the tree.
      bool ok = capture_depth_ != fed_depth_ || (--fed_depth_, capture_->end_array_or_object());
      if (--capture_depth_ == 0) capture_.reset();
      return ok;
    }
    Level top = stack_.back();
    stack_.pop_back();
    if (top.frame == Frame::row) return end_row(*top.rows, true);
    return true;
  }

  bool push(Level level) {
    stack_.push_back(level);
    return true;
  }

  bool list_or_skip(std::optional<DocRows>& list, bool array) {
    if (&list == &doc_.tombstones_) {
      tomb_strings_.clear();
      tomb_rows_.clear();
    }
    list.reset();
    if (!array) return push({Frame::skip});
    return push({Frame::list, &list.emplace()});
  }

  // A later `tables` replaces an earlier one, as a later duplicate key does in a tree.
  void clear_tables(bool object) {
    doc_.tables_object_ = object;
    for (auto& t : doc_.tables_) t.reset();
  }

  // An array or object where the reader wants a text or number is kept as a
  // tree whose compact JSON text, cut at `cap` characters, is that of the whole
  // value cut there: each part counts the least its text takes, and what lies
  // past the cap is dropped as it is read.
  bool begin_capture(json& target, bool array, std::size_t cap) {
    target = json();
    capture_ = std::make_unique<Capture>(target);
    capture_depth_ = fed_depth_ = 1;
    budget_ = cap > 0 ? cap - 1 : 0;  // its opening bracket
    return charge(kTreeValue + 64) && (array ? capture_->start_array(0) : capture_->start_object(0));
  }

  // Takes `chars` from the capture's budget; false when none was left: the value is dropped.
  bool spend(std::size_t chars) {
    if (budget_ == 0) return false;
    budget_ -= std::min(budget_, chars);
    return true;
  }
  // A text within the capture, cut to the budget; `around` is what its JSON text adds to it.
  bool spend_text(std::string& s, std::size_t around) {
    if (budget_ == 0) return false;
    cut_to_chars(s, budget_);
    std::size_t chars = 0;
    for (char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return spend(chars + around);
  }
  bool capture_string(std::string& s) {
    if (!spend_text(s, 3)) return true;  // quotes, and the comma or bracket after it
    return charge(kTreeValue + kTreeString + s.size()) && capture_->string(s);
  }

  // Enough bytes for `chars` characters, whatever their width; cut to them once read.
  StringKeep keep_chars(std::size_t chars) const {
    const std::size_t bytes = 4 * chars;
    return bytes < room() ? StringKeep{bytes, true} : StringKeep{room(), false};
  }

  bool item(std::uint64_t bits) {
    DocRows& rows = *stack_.back().rows;
    if (rows.items.size() >= std::numeric_limits<std::uint32_t>::max()) return too_large();
    if (!charge(sizeof bits)) return false;
    rows.items.push_back(bits);
    return true;
  }

  // The next item belongs to a tombstone.
  bool tombstone_key() const { return doc_.tombstones_ && stack_.back().rows == &*doc_.tombstones_; }

  bool end_row(DocRows& rows, bool array) {
    const std::size_t begin = rows.ends.empty() ? 0 : rows.ends.back();
    if (doc_.tombstones_ && &rows == &*doc_.tombstones_ && rows.items.size() - begin >= 2 &&
        (rows.items[begin] & 7) == DocItem::kString && (rows.items[begin + 1] & 7) == DocItem::kString) {
      // A tombstone that repeats an earlier one's table and uid changes nothing
      // the first did not (its time goes to a tombstone already written): not kept.
      if (!tomb_rows_.emplace(rows.items[begin], rows.items[begin + 1]).second) {
        doc_.held_ -= (rows.items.size() - begin) * sizeof(std::uint64_t);
        rows.items.resize(begin);
        return true;
      }
    }
    if (!charge(sizeof(std::uint32_t) + 1)) return false;
    rows.ends.push_back(static_cast<std::uint32_t>(rows.items.size()));
    rows.arrays.push_back(array);
    return true;
  }

  // Copies `s` into a string block as its length and bytes; `last_string_` gets its item form.
  bool store_string(const std::string& s) {
    if (s.size() > std::numeric_limits<std::uint32_t>::max()) return too_large();
    std::size_t need = sizeof(std::uint32_t) + s.size();
    if (!charge(need)) return false;
    char* at;
    if (need > kBlock) {
      // A string of its own; the current block stays in use for the next ones.
      doc_.blocks_.push_back(std::make_unique_for_overwrite<char[]>(need));
      at = doc_.blocks_.back().get();
    } else {
      if (need > kBlock - used_) {
        doc_.blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        block_ = doc_.blocks_.back().get();
        used_ = 0;
      }
      at = block_ + used_;
      used_ += need;
    }
    auto size = static_cast<std::uint32_t>(s.size());
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof size, s.data(), s.size());
    last_string_ = (reinterpret_cast<std::uint64_t>(at) << 3) | DocItem::kString;
    return true;
  }

  std::size_t room() const { return bounds_.max_tree_bytes - doc_.held_; }

  bool charge(std::size_t bytes) {
    if (bytes <= bounds_.max_tree_bytes - doc_.held_) {
      doc_.held_ += bytes;
      return true;
    }
    return too_large();
  }
  bool too_large() {
    fault_ = JsonFault::too_large;
    return false;
  }

  // Builds one array or object as a tree, for the rare value kept whole.
  struct Capture : nlohmann::detail::json_sax_dom_parser<json> {
    explicit Capture(json& out) : json_sax_dom_parser(out, false) {}
    std::vector<bool> arrays;
    bool start_array(std::size_t n) {
      arrays.push_back(true);
      return json_sax_dom_parser::start_array(n);
    }
    bool start_object(std::size_t n) {
      arrays.push_back(false);
      return json_sax_dom_parser::start_object(n);
    }
    bool end_array_or_object() {
      bool array = arrays.back();
      arrays.pop_back();
      return array ? end_array() : end_object();
    }
  };

  CompactDocument& doc_;
  DocumentPart part_;
  const JsonBounds& bounds_;
  std::vector<Level> stack_;
  std::string key_;
  std::unique_ptr<Capture> capture_;
  std::size_t capture_depth_ = 0;  // arrays and objects open in the captured value
  std::size_t fed_depth_ = 0;      // of them, those in its tree
  std::size_t budget_ = 0;         // characters of its text still to keep
  std::size_t depth_ = 0;
  char* block_ = nullptr;      // the string block being filled
  std::size_t used_ = kBlock;  // of it: none yet
  std::uint64_t last_string_ = 0;
  JsonFault fault_ = JsonFault::syntax;
  // The tombstones' texts kept so far, and their pairs of table and uid.
  std::unordered_map<std::string_view, std::uint64_t> tomb_strings_;
  struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
      return std::hash<std::uint64_t>{}(p.first * 0x9E3779B97F4A7C15ULL ^ p.second);
    }
  };
  std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, PairHash> tomb_rows_;
};

namespace {

}  // namespace

std::expected<CompactDocument, JsonFault> read_compact_document(const TextChunks& chunks, DocumentPart part,
                                                               const JsonBounds& bounds) {
  JsonBounds held = bounds;
  if (part == DocumentPart::head) held.max_tree_bytes = std::min(held.max_tree_bytes, kPeekHeldBytes);
  CompactDocument doc;
  DocumentBuilder builder(doc, part, held);
  JsonStream<DocumentBuilder> reader(chunks, builder);
  if (!reader.read()) {
    switch (reader.fault()) {
      case StreamFault::syntax: return std::unexpected(JsonFault::syntax);
      case StreamFault::too_large: return std::unexpected(JsonFault::too_large);
      case StreamFault::none: return std::unexpected(builder.fault());
    }
  }
  return doc;
}

std::expected<CompactDocument, JsonFault> read_compact_document(std::istream& in, DocumentPart part,
                                                               const JsonBounds& bounds) {
  std::vector<char> buffer(std::size_t{1} << 16);
  TextChunks chunks = [&]() -> std::string_view {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return {buffer.data(), static_cast<std::size_t>(in.gcount())};
  };
  return read_compact_document(chunks, part, bounds);
}

std::expected<CompactDocument, JsonFault> read_compact_document(std::string_view text, DocumentPart part,
                                                               const JsonBounds& bounds) {
  bool given = false;
  TextChunks chunks = [&]() -> std::string_view {
    if (given) return {};
    given = true;
    return text;
  };
  return read_compact_document(chunks, part, bounds);
}

}  // namespace harvel
