// A sync document held compactly for the merge: every value of the lists the
// merge reads in eight bytes, strings in shared blocks, and nothing of the
// members it never reads. A parsed tree of the same text takes several times
// its size; this takes about its size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/bounded_json.h"
#include "lib/sql_values.h"
#include "sync/json_stream.h"

namespace harvel {

class CompactDocument;

// One value of a row, a setting or a tombstone: a view into its document.
class DocItem {
 public:
  // A null that stands for an item the row does not have.
  static DocItem none() { return DocItem(nullptr, kNull); }
  bool is_null() const { return (bits_ & 7) == kNull; }
  bool is_string() const { return (bits_ & 7) == kString; }
  // The text of a string (a view into the document), empty for anything else.
  std::string_view text() const;
  // As `whole_number` reads the same JSON value.
  std::optional<std::int64_t> whole() const;
  // As `json_to_sql_value` gives the same JSON value.
  SqlValue sql_value() const;
  // The JSON value itself (a copy), for the rare comparisons that need it whole.
  nlohmann::json to_json() const;

 private:
  friend class CompactDocument;
  friend class DocumentBuilder;
  friend class DocRow;
  enum Tag : std::uint64_t { kNull, kFalse, kTrue, kInt, kString, kOther };
  DocItem(const CompactDocument* doc, std::uint64_t bits) : doc_(doc), bits_(bits) {}
  const CompactDocument* doc_;
  std::uint64_t bits_;
};

// Rows stored one after another. An entry of the list that is not an array is
// not kept: nothing reads it, and a file of millions of them holds nothing.
struct DocRows {
  std::vector<std::uint64_t> items;
  std::vector<std::uint32_t> ends;  // one past each row's last item
  std::vector<bool> arrays;
};

// One entry of a list: an array of items, or something else (no items).
class DocRow {
 public:
  bool is_array() const { return array_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  DocItem operator[](std::size_t i) const { return DocItem(doc_, items_[i]); }

 private:
  friend class DocList;
  friend class CompactDocument;
  DocRow(const CompactDocument* doc, const std::uint64_t* items, std::size_t size, bool array)
      : doc_(doc), items_(items), size_(size), array_(array) {}
  const CompactDocument* doc_;
  const std::uint64_t* items_;
  std::size_t size_;
  bool array_;
};

// A list of entries (settings, tombstones, a table's rows), empty when the file has none.
class DocList {
 public:
  std::size_t size() const { return rows_ ? rows_->ends.size() : 0; }
  DocRow operator[](std::size_t i) const {
    std::uint32_t begin = i ? rows_->ends[i - 1] : 0;
    return DocRow(doc_, rows_->items.data() + begin, rows_->ends[i] - begin, rows_->arrays[i]);
  }
  class iterator {
   public:
    DocRow operator*() const { return (*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }

   private:
    friend class DocList;
    iterator(const DocList* list, std::size_t i) : list_(list), i_(i) {}
    const DocList* list_;
    std::size_t i_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  friend class CompactDocument;
  DocList(const CompactDocument* doc, const DocRows* rows) : doc_(doc), rows_(rows) {}
  const CompactDocument* doc_;
  const DocRows* rows_;
};

// One synced table's member of `tables`.
struct DocTable {
  bool object = false;  // present and an object: only then are its columns and rows read
  std::optional<DocRows> cols;  // the one row of column names, when an array
  std::optional<DocRows> rows;  // when an array
};

class CompactDocument {
 public:
  // The head members every reader reports or checks (`format`, `formatVersion`,
  // `schema`, `farmId`, `farmName`, `device`, `exportedAt`, `animals`), as the
  // file has them; null when absent.
  const nlohmann::json* member(std::string_view key) const;
  bool is_object() const { return object_; }

  DocList settings() const { return list(settings_); }
  // Leaves the settings out of the merge: the farm merged into keeps its own.
  void drop_settings() { settings_.reset(); }
  // Makes the document name the farm `farm_id`.
  void set_farm_id(std::string farm_id) { head_["farmId"] = std::move(farm_id); }
  DocList tombstones() const { return list(tombstones_); }
  // The member of `tables` named `table` (one of the synced tables), null when
  // there is none or `tables` is not an object.
  const DocTable* table(std::string_view name) const;
  // The table's column names, an empty row when absent.
  DocRow cols(const DocTable& table) const;
  DocList rows(const DocTable& table) const { return list(table.rows); }

  // Bytes held, as counted against the reader's bound.
  std::size_t held_bytes() const { return held_; }

 private:
  friend class DocItem;
  friend class DocumentBuilder;
  DocList list(const std::optional<DocRows>& rows) const { return DocList(this, rows ? &*rows : nullptr); }

  bool object_ = false;
  std::map<std::string, nlohmann::json, std::less<>> head_;
  std::optional<DocRows> settings_, tombstones_;
  bool tables_object_ = false;
  std::vector<std::optional<DocTable>> tables_;  // by position in `synced_tables()`
  std::vector<nlohmann::json> others_;           // big or fractional numbers, arrays and objects inside a row
  std::vector<std::unique_ptr<char[]>> blocks_;  // strings, each its length then its bytes
  std::size_t held_ = 0;
};

// Which members a read keeps: the head alone (a peek), or all the merge reads.
enum class DocumentPart { head, merge };

// Reads one JSON value from `in` to its end (only blanks may follow), keeping
// `part` and skipping the rest as it goes; refuses at the first bound crossed
// (depth of every array and object, skipped ones included; bytes held).
// Every value is bounded as it is read: the head's to the length of a farm name,
// an item's to its column's cap (text_caps.h), an array or object among them to
// the same length of its JSON text; so a peek holds a few KiB whatever the file.
std::expected<CompactDocument, JsonFault> read_compact_document(const TextChunks& chunks, DocumentPart part,
                                                               const JsonBounds& bounds);
std::expected<CompactDocument, JsonFault> read_compact_document(std::istream& in, DocumentPart part,
                                                               const JsonBounds& bounds);
std::expected<CompactDocument, JsonFault> read_compact_document(std::string_view text, DocumentPart part,
                                                               const JsonBounds& bounds);

}  // namespace harvel
