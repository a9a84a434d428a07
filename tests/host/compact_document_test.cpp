// The compact reading of sync documents: the values the merge reads are those
// of the tree, members it does not read are skipped without being kept, and a
// later duplicate key wins as it does in the tree. And the site copy merged on
// the host: its reply carries the copy, its summary and its sync file.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/command_table.h"
#include "lib/bounded_json.h"
#include "lib/files.h"
#include "lib/sql_values.h"
#include "lib/sqlite.h"
#include "sync/compact_document.h"
#include "sync/farm_migrations.h"
#include "sync/text_caps.h"
#include "sync/gzip.h"
#include "sync/site_copy.h"
#include "sync/sync_commands.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"
#include "sync/sync_values.h"
#include "farm_fixture.h"
#include "sync_test_support.h"
#include "child_run.h"

namespace harvel {
namespace {

using nlohmann::json;

// Starts from the smallest set of head members and lays those of `extra` over it, so a key given
// twice takes the value from `extra`: {"formatVersion", 2} replaces the 1. An empty `extra` leaves
// the base as it is.
json doc_with(json extra) {
  json d = {{"format", "morva-farm-sync"}, {"formatVersion", 1}, {"schema", 10}, {"farmId", "f1f1f1f1f1f1f1f1f1f1f1f1"}, {"farmName", "Sud"}};
  for (auto& [k, v] : extra.items()) d[k] = v;
  return d;
}

std::string gz(const std::string& text) { return *gzip_bytes(text); }

// One document carries every value as an item of a single row, and each item is then asked for its
// SQL value, its whole number and its kind. The expected results are written out by hand here, not
// taken from the tree reader.
TEST(CompactDocument, ItemsReadAsTheTreeReadsThem) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Used on both sides of its own case, because C++ has no literal for it: in -9223372036854775808
  // the minus applies to a number that does not fit in 64 signed bits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    json value;
    SqlValue sql;
    // Set only for numbers written without a fraction that fit in 64 signed bits. true becomes 1
    // in SQL and yet is no whole number, and 10.0 stays a real.
    std::optional<std::int64_t> whole;
  };
  // Arrays and objects become their compact JSON text, with keys in sorted order: {"b":1,"a":[2]}
  // is expected as {"a":[2],"b":1}. The long text goes in with 3,145,728 characters and is
  // expected back with the first 1,048,576.
  const std::vector<Case> cases = {
      {nullptr, std::monostate{}, std::nullopt},
      {true, std::int64_t{1}, std::nullopt},
      {false, std::int64_t{0}, std::nullopt},
      {0, std::int64_t{0}, 0},
      {-1, std::int64_t{-1}, -1},
      {7, std::int64_t{7}, 7},
      {(std::int64_t{1} << 60) - 1, std::int64_t{1152921504606846975}, 1152921504606846975},
      {std::int64_t{1} << 60, std::int64_t{1152921504606846976}, 1152921504606846976},
      {kMax, std::int64_t{9223372036854775807}, 9223372036854775807},
      {kMin, kMin, kMin},
      // Past the largest whole number: a real, and no whole number.
      {std::numeric_limits<std::uint64_t>::max(), 18446744073709551615.0, std::nullopt},
      {1.5, 1.5, std::nullopt},
      {10.0, 10.0, std::nullopt},
      {-0.0, -0.0, std::nullopt},
      {"", std::string(""), std::nullopt},
      {"texte é ✓", std::string("texte é ✓"), std::nullopt},
      // A text past the cap of its column (here none: ours for any text) is cut to it as it is read.
      {std::string(3 << 20, 'x'), std::string(1 << 20, 'x'), std::nullopt},
      {json::array({1, "a"}), std::string(R"([1,"a"])"), std::nullopt},
      {json{{"b", 1}, {"a", {2}}}, std::string(R"({"a":[2],"b":1})"), std::nullopt},
  };
  json values = json::array();
  for (const Case& c : cases) values.push_back(c.value);
  // The table names one column while its row holds an item for every case, so this also requires
  // that a row keeps all its items when it is longer than the column list.
  const std::string text = doc_with({{"tables", {{"zones", {{"cols", {"name"}}, {"rows", {values}}}}}}}).dump();
  auto doc = read_compact_document(text, DocumentPart::merge, {});
  ASSERT_TRUE(doc);
  const DocTable* zones = doc->table("zones");
  ASSERT_TRUE(zones);
  // Both sizes are asserted before any indexing: one row, with as many items as there are cases.
  // Item i is then case i, which the loop below relies on.
  ASSERT_EQ(doc->rows(*zones).size(), 1u);
  DocRow row = doc->rows(*zones)[0];
  ASSERT_EQ(row.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The label is the value's own JSON, cut to 40 bytes because one case is a text of 3 MiB.
    SCOPED_TRACE(c.value.dump().substr(0, 40));
    EXPECT_EQ(row[i].sql_value(), c.sql);
    EXPECT_EQ(row[i].whole(), c.whole);
    EXPECT_EQ(row[i].is_string(), c.value.is_string());
    EXPECT_EQ(row[i].is_null(), c.value.is_null());
    // The array and object cases also expect a string in SQL but are no strings in the document,
    // so text() is compared only where the JSON value itself is one.
    if (const auto* expected = std::get_if<std::string>(&c.sql); expected && c.value.is_string()) {
      EXPECT_EQ(row[i].text(), *expected);
    }
  }
  EXPECT_EQ(doc->cols(*zones)[0].text(), "name");
}

// Texts are cut after a number of characters, never inside one; bytes that
// only continue a character count for none.
TEST(CompactDocument, TextsAreCutAtACharacterBoundary) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t cap;
    // Counted in bytes while `cap` counts characters: for "ab\xC3\xA9" and a cap of 3 it is 1 + 1
    // + 2 = 4.
    std::size_t bytes;  // of the first `cap` characters
    std::string kept;
  };
  // In the last case the leading \x80 counts for no character, so a cap of 2 is used up by a and b
  // and 3 bytes are kept. Its literal is written in two pieces because a, b and c are hex digits
  // and would otherwise be read as part of the escape.
  const Case cases[] = {
      {"empty", "", 3, 0, ""},
      {"empty at cap 0", "", 0, 0, ""},
      {"cap 0", "abc", 0, 0, ""},
      {"exactly cap characters", "abc", 3, 3, "abc"},
      {"exactly cap characters of two bytes", "\xC3\xA9\xC3\xA9\xC3\xA9", 3, 6, "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"cap + 1", "abcd", 3, 3, "abc"},
      {"a 2-byte character across the cut", "ab\xC3\xA9", 3, 4, "ab\xC3\xA9"},
      {"a 2-byte character past the cut", "abc\xC3\xA9", 3, 3, "abc"},
      {"a 3-byte character across the cut", "a\xE2\x9C\x93z", 2, 4, "a\xE2\x9C\x93"},
      {"a 3-byte character past the cut", "ab\xE2\x9C\x93", 2, 2, "ab"},
      {"a 4-byte character across the cut", "a\xF0\x9F\x98\x80z", 2, 5, "a\xF0\x9F\x98\x80"},
      {"a 4-byte character past the cut", "a\xF0\x9F\x98\x80z", 1, 1, "a"},
      {"a text starting with a continuation byte", "\x80" "abc", 2, 3, "\x80" "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytes_of_chars(c.text, c.cap), c.bytes);
    std::string cut = c.text;
    // cut_to_chars edits the string in place and returns true only when it removed something, so a
    // text of exactly `cap` characters must give false.
    EXPECT_EQ(cut_to_chars(cut, c.cap), c.kept.size() < c.text.size());
    EXPECT_EQ(cut, c.kept);
  }
}

// The streaming reader accepts and refuses what nlohmann's parser does, with the
// same values, whatever the chunks the text arrives in.
TEST(CompactDocument, TheReaderAgreesWithTheTreeOnEveryToken) {
  // Each entry is raw JSON text, valid or not. They cover both ends of the signed and unsigned
  // 64-bit ranges and one step past them, exponents too large for a double, malformed numbers and
  // literals, lone halves of surrogate pairs, ill-formed UTF-8, and raw control characters inside
  // strings. No expected result is listed, since the tree parser decides it.
  const std::string values[] = {
      "0", "-0", "7", "-12", "1.5", "1E+2", "1e-2", "-0.0e0", "9223372036854775807", "-9223372036854775808",
      "-9223372036854775809", "18446744073709551615", "18446744073709551616", "1e308", "1e309", "-1e999", "01", "1.",
      ".5", "+1", "-", "1e", "0x10", "true", "false", "null", "tru", "nul", "[]", "[1,[2,{\"a\":3}]]", "{\"k\":[]}",
      "[1,]", "{\"a\":1,}", "\"\"", "\"plain\"", "\"\\u00e9\\n\\t\\/\\\\\\\"\"", "\"\\ud83d\\ude00\"",
      "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83dx\"", "\"\\u12\"", "\"\\x\"", "\"é✓😀\"", "\"\xc0\x80\"",
      "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe2\x9c\"", "\"\x80\"", "\"a\tb\"", "\"a\x01\"",
      "\"\x7f\"", " 5 ", "\t[ 1 ,\r\n2 ]", "\"unterminated",
  };
  for (const std::string& v : values) {
    // The value is spliced in unescaped as the only item of the only row, so a malformed one makes
    // the whole document malformed.
    const std::string text = R"({"format":"morva-farm-sync","tables":{"zones":{"cols":["name"],"rows":[[)" + v + "]]}}}";
    auto tree = parse_json_bounded(text, {});
    // With chunks of one byte, every number, escape and multi-byte character longer than a byte is
    // split between calls, so the reader has to carry its state from one chunk to the next. The
    // last size hands the text over in one piece.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, text.size()}) {
      std::size_t at = 0;
      // Returns the next piece and moves `at` by the length really given, so the last piece may be
      // shorter: 7 bytes in chunks of 3 come as 3, 3 and 1. After that it returns an empty view,
      // which is the end of the text. It refers to `at` and `text`, which must outlive the read.
      TextChunks chunks = [&]() -> std::string_view {
        std::string_view out = std::string_view(text).substr(std::min(at, text.size()), chunk);
        at += out.size();
        return out;
      };
      auto doc = read_compact_document(chunks, DocumentPart::merge, {});
      // Both must accept or both must refuse. Being an assertion, it also guarantees that `doc`
      // holds a value once `tree` does, so the code after the next line can dereference it.
      ASSERT_EQ(bool(doc), bool(tree)) << v << " in chunks of " << chunk;
      if (!tree) continue;
      const json& item = (*tree)["tables"]["zones"]["rows"][0][0];
      DocItem got = doc->rows(*doc->table("zones"))[0][0];
      // nlohmann compares numbers across kinds, so 1 and 1.0 would pass as equal here. The SQL
      // values on the next line are variants and equal only when they hold the same kind.
      EXPECT_EQ(got.to_json(), item) << v;
      EXPECT_EQ(got.sql_value(), json_to_sql_value(item)) << v;
    }
  }
  // A byte-order mark before the value, as the tree reader skips it; anything after the value is refused.
  const std::string plain = doc_with({}).dump();
  // The mark counts only when its three bytes are complete; with two of them, as on the next line,
  // the document is refused.
  EXPECT_TRUE(read_compact_document("\xEF\xBB\xBF" + plain, DocumentPart::head, {}));
  EXPECT_FALSE(read_compact_document("\xEF\xBB" + plain, DocumentPart::head, {}));
  EXPECT_FALSE(read_compact_document(plain + " x", DocumentPart::head, {}));
  EXPECT_FALSE(read_compact_document("", DocumentPart::head, {}));
}

// The held size shows whether a part was skipped or kept. Each case states a lower and an upper
// bound for it, and the farm name and number of zone rows that must remain once duplicates are
// settled.
TEST(CompactDocument, UnreadMembersAreSkippedAndDuplicatesKeepTheLast) {
  // An array of 1,048,577 zeros, about 2 MiB of text. Held in any form it would far exceed the
  // 4096 bytes allowed to the cases that skip it.
  std::string zeros = "[0";
  for (int i = 0; i < 1 << 20; ++i) zeros += ",0";
  zeros += "]";
  struct Case {
    const char* name;
    std::string text;
    DocumentPart part;
    // The lower bound matters for the case whose rows are kept: at least 8 MiB for 1,048,577
    // items, or about 8 bytes each, proves that they are really held. The other cases leave it at
    // 0.
    std::size_t min_held, max_held;  // bytes the document holds
    const char* farm_name;
    std::size_t zone_rows;
  };
  // Ends with a comma, so each case must add at least one more member before closing the object.
  const std::string head = R"({"format":"morva-farm-sync","schema":10,"farmId":"f1f1f1f1f1f1f1f1f1f1f1f1",)";
  // Holds two rows where the later duplicate holds one. A count of 1 therefore means the last
  // `tables` replaced the first; merging them would give 3.
  const std::string zone_table = R"("zones":{"cols":["name","uid"],"rows":[["Sud","z1"],["Nord","z2"]]})";
  // Two orders are deliberate: in "the last tables" `rows` comes before `cols`, so a table must be
  // read in either order, and the skipped `x` stands between `cols` and `rows`, so reading must
  // resume after it. When the last `tables` is an array, the zones of the first are gone as well.
  const Case cases[] = {
      {"an unknown member", head + R"("farmName":"A","junk":)" + zeros + "}", DocumentPart::merge, 0, 4096, "A", 0},
      {"a peek skips the tables", head + R"("farmName":"A","tables":{"animals":{"cols":["uid"],"rows":)" + zeros + "}}}",
       DocumentPart::head, 0, 4096, "A", 0},
      {"an unknown table and member of a table",
       head + R"("farmName":"A","tables":{"sheep":{"rows":)" + zeros + R"(},"zones":{"cols":["name","uid"],"x":)" + zeros +
           R"(,"rows":[["Sud","z1"]]}}})",
       DocumentPart::merge, 0, 4096, "A", 1},
      {"rows are kept", head + R"("farmName":"A","tables":{"animals":{"cols":["uid"],"rows":[)" + zeros + "]}}}",
       DocumentPart::merge, 8 << 20, 20 << 20, "A", 0},
      {"the last farmName", head + R"("farmName":"A","farmName":"B"})", DocumentPart::head, 0, 4096, "B", 0},
      {"the last tables", head + R"("farmName":"A","tables":{)" + zone_table + R"(},"tables":{"zones":{"rows":[["x","z9"]],"cols":["name","uid"]}}})",
       DocumentPart::merge, 0, 4096, "A", 1},
      {"tables then not an object", head + R"("farmName":"A","tables":{)" + zone_table + R"(},"tables":[1]})",
       DocumentPart::merge, 0, 4096, "A", 0},
  };
  for (const auto& c : cases) {
    auto doc = read_sync_bytes(gz(c.text), c.part);
    ASSERT_TRUE(doc) << c.name << ": " << doc.error();
    EXPECT_LE(doc->held_bytes(), c.max_held) << c.name;
    EXPECT_GE(doc->held_bytes(), c.min_held) << c.name;
    EXPECT_EQ(*doc->member("farmName"), c.farm_name) << c.name;
    const DocTable* zones = doc->table("zones");
    // A missing table comes back as null and counts as no rows, so a 0 covers both an absent table
    // and an empty one.
    EXPECT_EQ(zones ? doc->rows(*zones).size() : 0, c.zone_rows) << c.name;
    // The tree of the same text agrees on every head member.
    auto tree = parse_sync_bytes(gz(c.text));
    ASSERT_TRUE(tree) << c.name;
    for (const char* key : {"farmName", "farmId", "schema", "format"}) EXPECT_EQ(*doc->member(key), (*tree)[key]) << c.name;
  }
}

// Sets what counts towards max_tree_bytes against what does not, and checks that skipping a member
// or only peeking at the head does not skip the checks on the bytes passed over.
TEST(CompactDocument, WhatIsKeptIsBoundedAndEveryCheckStays) {
  // One row of 100,000 zeros. The limit of 1 MiB leaves about 10 bytes for each item and is
  // enough; 512 KiB leaves about 5 and is not.
  json flood = doc_with({{"tables", {{"animals", {{"cols", {"uid"}}, {"rows", json::array({std::vector<int>(100000, 0)})}}}}}});
  json skipped = doc_with({{"x", std::vector<int>(100000, 0)}});
  struct Case {
    const char* name;
    std::string bytes;
    DocumentPart part;
    std::size_t max_tree_bytes;
    const char* error;  // "" when read
  };
  std::string good = gz(doc_with({}).dump());
  std::string bad_crc = good;
  // A gzip member ends with a 4-byte CRC and a 4-byte length, so the sixth byte from the end lies
  // in the CRC. The compressed data still unpacks, and only a reader that goes on to the end and
  // compares the checksum can refuse it.
  bad_crc[bad_crc.size() - 6] ^= 1;
  // The nesting case inserts its member right after the opening brace, and its arrays go deeper
  // than the max_depth of 8 used for every case. A newer formatVersion has its own error,
  // UPDATE_APP, where the other refusals give NOT_SYNC_FILE.
  const Case cases[] = {
      {"rows within the bound", gz(flood.dump()), DocumentPart::merge, 1 << 20, ""},
      {"rows over the bound", gz(flood.dump()), DocumentPart::merge, 512 << 10, "NOT_SYNC_FILE"},
      {"a skipped member costs nothing", gz(skipped.dump()), DocumentPart::merge, 4096, ""},
      {"a peek of the rows costs nothing", gz(flood.dump()), DocumentPart::head, 4096, ""},
      {"a damaged tail at peek", bad_crc, DocumentPart::head, 1 << 20, "NOT_SYNC_FILE"},
      {"trailing bytes at peek", good + "x", DocumentPart::head, 1 << 20, "NOT_SYNC_FILE"},
      {"bad UTF-8 in a skipped member", gz(R"({"format":"morva-farm-sync","x":"\xff"})"), DocumentPart::head, 1 << 20,
       "NOT_SYNC_FILE"},
      {"nesting in a skipped member", gz(doc_with({}).dump().insert(1, R"("x":[[[[[[[[[[]]]]]]]]]],)")),
       DocumentPart::head, 1 << 20, "NOT_SYNC_FILE"},
      {"a newer format at peek", gz(doc_with({{"formatVersion", 2}}).dump()), DocumentPart::head, 1 << 20, "UPDATE_APP"},
      {"not an object", gz("[1]"), DocumentPart::head, 1 << 20, "NOT_SYNC_FILE"},
  };
  for (const auto& c : cases) {
    auto doc = read_sync_bytes(c.bytes, c.part, {.max_depth = 8, .max_tree_bytes = c.max_tree_bytes});
    if (*c.error == '\0') EXPECT_TRUE(doc) << c.name << ": " << doc.error();
    else EXPECT_EQ(doc, std::unexpected(std::string(c.error))) << c.name;
  }
}

// What a read holds at its peak follows neither the texts of members it never
// reads nor the number of entries a file claims; measured in a child process.
TEST(CompactDocument, PeakMemoryFollowsWhatIsKeptNotWhatTheFileHolds) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are counted in the peak";
#endif
  const std::string head = R"({"format":"morva-farm-sync","formatVersion":1,"schema":10,"farmId":"f1f1f1f1f1f1f1f1f1f1f1f1","farmName":"A",)";
  std::string unread_text, many_entries;
  {
    // The block around these lines frees the unpacked texts before any child is started; only the
    // compressed bytes live on.
    unread_text = gz(head + R"("junk":")" + std::string(std::size_t{64} << 20, 'x') + R"("})");
    // The entries of `rows` are plain numbers, not arrays, so none is a row. There are 4,194,305
    // of them at two bytes of text each, and the limit of 96 MiB comes to about 24 bytes for each.
    std::string entries = head + R"("tables":{"weights":{"cols":["uid"],"rows":[0)";
    entries.reserve(entries.size() + (std::size_t{8} << 20));
    for (int i = 0; i < 4 << 20; ++i) entries += ",0";
    many_entries = gz(entries + "]}}}");
  }
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    const char* name;
    // A reference, so building the cases copies neither file; the strings above must outlive the
    // array.
    const std::string& bytes;
    DocumentPart part;
    std::size_t max_added;
  };
  // 24 MiB is well below the 64 MiB of the skipped text, so a reader that gathered the text before
  // dropping it would exceed the limit.
  const Case cases[] = {
      {"a peek past a 64 MiB text it skips", unread_text, DocumentPart::head, 24 * kMiB},
      {"an import past a 64 MiB text it skips", unread_text, DocumentPart::merge, 24 * kMiB},
      {"an import of 4 Mi entries that are no rows", many_entries, DocumentPart::merge, 96 * kMiB},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // The child reports through the string it returns: an error text takes the place of the
    // expected word and shows up in the comparison below. For the merge cases the farm database
    // and the import itself are part of what is measured.
    measure::ChildRun run = measure::in_child([&]() -> std::string {
      auto doc = read_sync_bytes(c.bytes, c.part);
      if (!doc) return doc.error();
      if (c.part == DocumentPart::head) return "read";
      DbHandle db = test::make_farm_db(dir / "farm.db");
      auto summary = apply_sync_document(db.get(), *doc, false);
      return summary ? "imported" : summary.error();
    });
    ASSERT_TRUE(run.ended) << c.name;
    EXPECT_EQ(run.answer, c.part == DocumentPart::head ? "read" : "imported") << c.name;
    EXPECT_LE(run.added(), c.max_added) << c.name << ": " << run.added() / kMiB << " MiB";
  }
}

// Takes the reply apart piece by piece, opens the image as a database and reads the sync file,
// then checks that three unusable requests each get their own error.
TEST(SiteCopy, TheReplyCarriesTheMergedCopyItsSummaryAndItsSyncFile) {
  test::FarmFolder farm("INSERT INTO settings (key, value) VALUES ('farmName', 'Bergerie');"
                        "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2019-01-01');");
  // With x-site-none and an empty body there is no site copy to merge into, so the farm's one
  // animal counts as added to the site.
  Request none = test::raw_request("sync_merge_site_copy", "");
  none.headers["x-site-none"] = "1";
  Reply reply = handle_request(none, *farm.state);
  ASSERT_EQ(reply.kind, Reply::Kind::bytes) << reply.body;
  // The body is one line of JSON, a newline, imageGzip bytes of compressed database, then the sync
  // file up to the end. JSON escapes a newline inside a string, so the first raw one ends the head
  // even though the binary parts may hold more.
  auto line = reply.body.find('\n');
  ASSERT_NE(line, std::string::npos);
  json head = json::parse(reply.body.substr(0, line));
  EXPECT_EQ(head["toSite"]["added"], 1);
  EXPECT_EQ(head["stats"]["name"], "Bergerie");
  EXPECT_EQ(head["stats"]["stats"]["animals"], 1);
  EXPECT_EQ(head["stats"]["stats"]["ewes"], 1);
  const auto gzipped = head["imageGzip"].get<std::size_t>();
  auto image = gunzip_member(std::string_view(reply.body).substr(line + 1, gzipped), std::size_t{1} << 30);
  ASSERT_TRUE(image) << image.error();
  std::string sync = reply.body.substr(line + 1 + gzipped);

  // The image is a farm at the current schema holding this farm's animal and identity.
  test::TempDir dir;
  test::write_file(dir / "copy.db", *image);
  auto copy = open_db((dir / "copy.db").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(copy);
  EXPECT_EQ(query_int(copy->get(), "SELECT version FROM schema_version"), current_schema_version());
  EXPECT_EQ(query_int(copy->get(), "SELECT COUNT(*) FROM animals WHERE code = 'S-0001'"), 1);
  EXPECT_EQ(test::count(copy->get(), "SELECT COUNT(*) FROM settings WHERE key = 'syncFarmId' AND value = "
                                     "(SELECT value FROM settings WHERE key = 'syncFarmId')"),
            1);
  // The sync file is the copy's, written as the page's exporter names itself.
  auto doc = read_sync_bytes(sync, DocumentPart::head);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(*doc->member("device"), "web");
  EXPECT_EQ(*doc->member("farmName"), "Bergerie");

  // A copy of a newer schema is refused; one that is not a database is the site's damaged copy.
  auto newer = open_db((dir / "newer.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(newer);
  ASSERT_TRUE(exec_script(newer->get(), "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                                        "INSERT INTO schema_version VALUES (99);"));
  // Closes the connection before the file is read as plain bytes, so that nothing of the database
  // is still left with SQLite.
  newer->reset();
  auto newer_bytes = read_file(dir / "newer.db");
  ASSERT_TRUE(newer_bytes);
  EXPECT_EQ(handle_request(test::raw_request("sync_merge_site_copy", *newer_bytes), *farm.state), Reply::error("UPDATE_APP"));
  EXPECT_EQ(handle_request(test::raw_request("sync_merge_site_copy", "not a database at all, not at all......"), *farm.state),
            Reply::error("SITE_COPY_DAMAGED"));
  EXPECT_EQ(handle_request(test::json_request("sync_merge_site_copy"), *farm.state), Reply::error(kSiteCopyNotRaw));
}

// A farm without animals that links to another farm's copy leaves the copy's
// settings as they are, however new its own: it takes them back on import.
TEST(SiteCopy, AFarmWithoutAnimalsLeavesAnotherFarmsSettingsAlone) {
  const std::string upsert = "INSERT INTO settings (key, value) VALUES ('%k', '%v') ON CONFLICT(key) DO UPDATE SET value = excluded.value;";
  // Puts key and value into the statement as they are, so neither may contain a single quote. The
  // upsert lets it overwrite a setting that the new farm file already has.
  auto set = [&](const std::string& key, const std::string& value) {
    std::string sql = upsert;
    sql.replace(sql.find("%k"), 2, key);
    sql.replace(sql.find("%v"), 2, value);
    return sql;
  };
  test::TempDir dir;
  // The statements run in order: mtime is set to 1000 after the settings are written, which makes
  // them old beside those of the linking farm. Keys starting with sync keep their own time.
  test::make_farm_file(dir / "site.db",
                       set("farmName", "Bergerie du Col") + set("targetEwes", "380") + set("syncFarmId", std::string(24, 'c')) +
                           "UPDATE settings SET mtime = 1000 WHERE key NOT LIKE 'sync%';"
                           "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2019-01-01');"
                           // a file as the site keeps it: one file, no write-ahead log
                           "PRAGMA journal_mode = DELETE;");
  auto site = read_file(dir / "site.db");
  ASSERT_TRUE(site);
  struct Case {
    const char* own_rows;
    const char* kept_name;
    const char* kept_target;
  };
  // Both rounds use the same site bytes and differ only in whether the farm has an animal. Without
  // one the copy keeps its name and 380; with one the farm's newer settings win and the copy gets
  // 250.
  for (const Case& c : {Case{"", "Bergerie du Col", "380"},
                        Case{"INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0009', 'M', 'initial', '2020-01-01');",
                             "Ferme neuve", "250"}}) {
    SCOPED_TRACE(c.kept_name);
    test::FarmFolder farm(set("farmName", "Ferme neuve") + set("targetEwes", "250") + c.own_rows);
    Reply reply = handle_request(test::raw_request("sync_merge_site_copy", *site), *farm.state);
    ASSERT_EQ(reply.kind, Reply::Kind::bytes) << reply.body;
    auto line = reply.body.find('\n');
    json head = json::parse(reply.body.substr(0, line));
    EXPECT_EQ(head["stats"]["name"], c.kept_name);
    auto image = gunzip_member(std::string_view(reply.body).substr(line + 1, head["imageGzip"].get<std::size_t>()),
                               std::size_t{1} << 30);
    ASSERT_TRUE(image) << image.error();
    test::write_file(dir / "copy.db", *image);
    EXPECT_EQ(test::query_text(dir / "copy.db", "SELECT value FROM settings WHERE key = 'farmName'"), c.kept_name);
    EXPECT_EQ(test::query_text(dir / "copy.db", "SELECT value FROM settings WHERE key = 'targetEwes'"), c.kept_target);
    // Checks the whole unpacked image, since the queries above touch only the settings.
    EXPECT_EQ(test::query_text(dir / "copy.db", "PRAGMA integrity_check"), "ok");
  }
}

// A farm without animals that links to a site farm takes that farm's identity,
// name and settings whatever the site farm holds: the copy keeps its own, and
// the farm takes them back, so both share one identity and names never flip.
TEST(SiteCopy, AFarmWithoutAnimalsTakesTheSiteFarmsIdentityEvenWithoutAnimalsThere) {
  const std::string site_id(24, 'c');
  for (const char* site_rows : {"", "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2019-01-01');"}) {
    SCOPED_TRACE(*site_rows ? "site farm with an animal" : "site farm without animals");
    // Made anew in each round because the site file itself differs here, with or without an
    // animal.
    test::TempDir dir;
    test::make_farm_file(dir / "site.db",
                         "UPDATE settings SET value = 'Bergerie du Col' WHERE key = 'farmName';"
                         "INSERT OR REPLACE INTO settings (key, value) VALUES ('farmName', 'Bergerie du Col'), ('targetEwes', '380'), "
                         "('syncFarmId', '" + site_id + "');"
                         "UPDATE settings SET mtime = 1000 WHERE key NOT LIKE 'sync%';" + std::string(site_rows) +
                         "PRAGMA journal_mode = DELETE;");
    auto site = read_file(dir / "site.db");
    ASSERT_TRUE(site);
    test::FarmFolder farm("INSERT OR REPLACE INTO settings (key, value) VALUES ('farmName', 'Nouvelle'), ('targetEwes', '250');");
    Reply reply = handle_request(test::raw_request("sync_merge_site_copy", *site), *farm.state);
    ASSERT_EQ(reply.kind, Reply::Kind::bytes) << reply.body;
    auto line = reply.body.find('\n');
    json head = json::parse(reply.body.substr(0, line));
    const auto gzipped = head["imageGzip"].get<std::size_t>();
    auto image = gunzip_member(std::string_view(reply.body).substr(line + 1, gzipped), std::size_t{1} << 30);
    ASSERT_TRUE(image) << image.error();
    test::write_file(dir / "copy.db", *image);
    // The subquery sorts by key, so the values join as farmName, syncFarmId, targetEwes: the name,
    // the 24 letters, then 380.
    EXPECT_EQ(test::query_text(dir / "copy.db",
                               "SELECT group_concat(value, ' ') FROM (SELECT value FROM settings WHERE key IN "
                               "('farmName', 'targetEwes', 'syncFarmId') ORDER BY key)"),
              "Bergerie du Col " + site_id + " 380");
    // Sends the last part of the reply, the sync file of the merged copy, back to the farm as an
    // import. This is the step by which the farm takes on the site's identity.
    Request back = test::raw_request("sync_import_bytes", reply.body.substr(line + 1 + gzipped));
    back.headers["x-force"] = "1";
    ASSERT_EQ(handle_request(back, *farm.state).kind, Reply::Kind::json);
    // Reads the farm's own open database and expects the same string as from the copy, so both
    // sides now share one identity, name and target.
    EXPECT_EQ(test::query_open(*farm.state,
                               "SELECT group_concat(value, ' ') FROM (SELECT value FROM settings WHERE key IN "
                               "('farmName', 'targetEwes', 'syncFarmId') ORDER BY key)"),
              "Bergerie du Col " + site_id + " 380");
  }
}

}  // namespace
}  // namespace harvel
