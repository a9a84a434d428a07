/*
 * Exercises the farm list kept in farms.json: its text form, what the parser takes or refuses, how
 * it is loaded and saved, and how a new farm's file name is picked. The writing and parsing tests
 * work on text alone; the others give each scenario a temporary folder of its own. Loading can
 * also write, since it may rebuild the list from the farm files and set a damaged one aside, so
 * those tests check both the returned Registry and the files left behind.
 */
#include "farms/registry.h"

#include <gtest/gtest.h>

#include "lib/files.h"
#include "test_support.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// A missing file reads as a marker, so a comparison fails with a readable message instead of
// dereferencing an empty result.
std::string file_text(const fs::path& p) {
  auto t = read_file(p);
  return t ? *t : "<missing>";
}

TEST(RegistryFile, WritesThePrettyFormByteExact) {
  Registry empty;
  // An absent last is written as null rather than left out, and the text ends without a newline.
  EXPECT_EQ(registry_to_text(empty), "{\n  \"farms\": [],\n  \"last\": null\n}");
  Registry two{{Farm{1, "", "morva.db"}, Farm{7, "Ferme \"Atlas\"", "farm-7.db"}}, 7};
  EXPECT_EQ(registry_to_text(two),
            "{\n  \"farms\": [\n    {\n      \"id\": 1,\n      \"name\": \"\",\n      \"file\": \"morva.db\"\n    },\n"
            "    {\n      \"id\": 7,\n      \"name\": \"Ferme \\\"Atlas\\\"\",\n      \"file\": \"farm-7.db\"\n    }\n"
            "  ],\n  \"last\": 7\n}");
}

TEST(RegistryFile, NamesRoundTripByteExact) {
  TempDir tmp;
  const std::string names[] = {
      "مزرعة \"الأطلس\"",           // Arabic with quotes
      "back\\slash\nline\ttab\x01",  // escapes and a control character
      "ferme de l'Oued  ",           // stored as given: trimming is the commands' business
      "",
  };
  Registry reg;
  std::uint32_t id = 1;
  // The comma makes the increment part of the loop body: id is used for the entry and its file
  // name first, giving ids 1 to 4 with farm-1.db to farm-4.db.
  for (const auto& n : names) reg.farms.push_back(Farm{id, n, "farm-" + std::to_string(id) + ".db"}), ++id;
  reg.last = 2;
  ASSERT_TRUE(save_registry(tmp.path(), reg));
  EXPECT_EQ(load_registry(tmp.path()), reg);
  // Non-ASCII text is written as UTF-8, not as \u escapes.
  EXPECT_NE(file_text(tmp / "farms.json").find("مزرعة"), std::string::npos);
  EXPECT_FALSE(fs::exists(tmp / "farms.json.tmp"));
}

TEST(RegistryFile, ParseAcceptsAndRefuses) {
  struct Case {
    const char* what;
    const char* text;
    bool ok;
  };
  // Ids must be JSON integers from 0 to 4294967295, the 32-bit maximum: one more is refused, and
  // so is 1.0 although its value is whole. A repeated key is refused at the top and inside an
  // entry, whereas two entries sharing an id still parse.
  const Case cases[] = {
      {"plain", R"({"farms":[{"id":1,"name":"a","file":"morva.db"}],"last":1})", true},
      {"whitespace around", " \n {\"farms\":[]} \n\t", true},
      {"missing last", R"({"farms":[]})", true},
      {"unknown keys ignored", R"({"farms":[{"id":1,"name":"a","file":"f","x":[1]}],"y":{"farms":1}})", true},
      {"largest id", R"({"farms":[{"id":4294967295,"name":"a","file":"f"}]})", true},
      {"duplicate ids pass", R"({"farms":[{"id":1,"name":"a","file":"f"},{"id":1,"name":"b","file":"g"}]})", true},
      {"missing farms", R"({"last":null})", false},
      {"negative id", R"({"farms":[{"id":-1,"name":"a","file":"f"}]})", false},
      {"id too large", R"({"farms":[{"id":4294967296,"name":"a","file":"f"}]})", false},
      {"fractional id", R"({"farms":[{"id":1.5,"name":"a","file":"f"}]})", false},
      {"id as float", R"({"farms":[{"id":1.0,"name":"a","file":"f"}]})", false},
      {"id as string", R"({"farms":[{"id":"1","name":"a","file":"f"}]})", false},
      {"name not a string", R"({"farms":[{"id":1,"name":null,"file":"f"}]})", false},
      {"entry without file", R"({"farms":[{"id":1,"name":"a"}]})", false},
      {"duplicate top key", R"({"farms":[],"farms":[]})", false},
      {"duplicate last", R"({"farms":[],"last":1,"last":2})", false},
      {"duplicate entry key", R"({"farms":[{"id":1,"id":2,"name":"a","file":"f"}]})", false},
      {"last negative", R"({"farms":[],"last":-3})", false},
      {"text after", R"({"farms":[]} x)", false},
      {"second object", R"({"farms":[]}{})", false},
      {"byte-order mark", "\xEF\xBB\xBF{\"farms\":[]}", false},
      {"truncated", R"({"farms":[{"id":1,"na)", false},
      {"array at top", "[]", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(registry_from_text(c.text).has_value(), c.ok) << c.what;
}

TEST(LoadRegistry, FreshFolderGivesEmptyListAndWritesNothing) {
  TempDir tmp;
  EXPECT_EQ(load_registry(tmp.path()), Registry{});
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(LoadRegistry, LegacySingleFarmFolderBecomesTheOneFarmList) {
  TempDir tmp;
  // An empty file is enough here, because the entry comes from the file's name.
  write_file(tmp / "morva.db", "");
  Registry one{{Farm{1, "", "morva.db"}}, std::nullopt};
  EXPECT_EQ(load_registry(tmp.path()), one);
  EXPECT_EQ(file_text(tmp / "farms.json"), registry_to_text(one));
  EXPECT_FALSE(fs::exists(tmp / "farms.json.bad"));
}

TEST(LoadRegistry, DamagedListIsKeptAsideBeforeItIsReplaced) {
  // In turn: well-formed JSON with an id out of range, a text cut short, and a byte-order mark
  // before an object.
  const char* damaged[] = {R"({"farms":[{"id":-1,"name":"a","file":"farm-9.db"}]})", "{\"farms\": [", "\xEF\xBB\xBF{}"};
  for (const char* text : damaged) {
    for (bool legacy : {true, false}) {
      TempDir tmp;
      write_file(tmp / "farms.json", text);
      if (legacy) write_file(tmp / "morva.db", "");
      Registry got = load_registry(tmp.path());
      EXPECT_EQ(file_text(tmp / "farms.json.bad"), text) << text;
      if (legacy) {
        EXPECT_EQ(got, (Registry{{Farm{1, "", "morva.db"}}, std::nullopt}));
        EXPECT_EQ(file_text(tmp / "farms.json"), registry_to_text(got));
      } else {
        // Nothing is salvaged from the damaged text, not even the farm-9.db it names. With no farm
        // file in the folder the list is moved aside and no new one is written.
        EXPECT_EQ(got, Registry{});
        EXPECT_FALSE(fs::exists(tmp / "farms.json"));
      }
    }
  }
}

TEST(LoadRegistry, DamagedListIsRebuiltFromTheFarmFilesAndEveryDamageKeptApart) {
  TempDir tmp;
  for (const char* f : {"morva.db", "farm-2.db", "farm-5.db", "farm-1.db", "farm-07.db", "farm-x.db",
                        "farm-3.db.bad", "farm-4.db-wal", "farm-99999999999.db"})
    write_file(tmp / f, "");
  // farm-1.db cannot have id 1, which morva.db holds, so it gets 6, one past the highest id in
  // use. A leading zero, a non-number, another suffix or a number beyond 32 bits keeps a file out
  // of the list.
  const Registry rebuilt{{Farm{1, "", "morva.db"}, Farm{2, "", "farm-2.db"}, Farm{5, "", "farm-5.db"},
                          Farm{6, "", "farm-1.db"}},
                         std::nullopt};
  const char* damage[] = {"{\"farms\": [", "not json", "[]"};
  for (std::size_t n = 0; n < std::size(damage); ++n) {
    // Overwrites the list rebuilt in the previous round, so each load meets new damage and must
    // find a free .bad name without touching the earlier ones.
    write_file(tmp / "farms.json", damage[n]);
    EXPECT_EQ(load_registry(tmp.path()), rebuilt);
    EXPECT_EQ(file_text(tmp / "farms.json"), registry_to_text(rebuilt));
  }
  EXPECT_EQ(file_text(tmp / "farms.json.bad"), damage[0]);
  EXPECT_EQ(file_text(tmp / "farms.json.bad.1"), damage[1]);
  EXPECT_EQ(file_text(tmp / "farms.json.bad.2"), damage[2]);
}

TEST(LoadRegistry, AMissingListIsRebuiltFromTheFarmFiles) {
  TempDir tmp;
  write_file(tmp / "farm-3.db", "");
  EXPECT_EQ(load_registry(tmp.path()), (Registry{{Farm{3, "", "farm-3.db"}}, std::nullopt}));
  EXPECT_TRUE(fs::exists(tmp / "farms.json"));
}

TEST(LoadRegistry, AListThatCannotBeReadIsNeitherMovedNorReplaced) {
  TempDir tmp;
  write_file(tmp / "morva.db", "");
  // A directory under the list's name makes the read fail although the path exists. The farms are
  // still found for the caller, but the disk stays untouched, since an unreadable list may be
  // intact.
  fs::create_directory(tmp / "farms.json");
  EXPECT_EQ(load_registry(tmp.path()), (Registry{{Farm{1, "", "morva.db"}}, std::nullopt}));
  EXPECT_TRUE(fs::is_directory(tmp / "farms.json"));
  EXPECT_FALSE(fs::exists(tmp / "farms.json.bad"));
}

TEST(LoadRegistry, EmptyListStandsBesideLegacyFile) {
  TempDir tmp;
  write_file(tmp / "morva.db", "");
  write_file(tmp / "farms.json", R"({"farms": [], "last": 3})");
  // A list that parses is taken as it is: morva.db is not added, and last stays 3 though no farm
  // has that id. The spacing checked below differs from the pretty form, so a rewrite would show.
  EXPECT_EQ(load_registry(tmp.path()), (Registry{{}, 3}));
  EXPECT_EQ(file_text(tmp / "farms.json"), R"({"farms": [], "last": 3})");
}

TEST(SaveRegistry, FailureLeavesTheOldListAndReportsTheSystemText) {
  TempDir tmp;
  Registry old{{Farm{1, "a", "morva.db"}}, 1};
  ASSERT_TRUE(save_registry(tmp.path(), old));
  write_file(tmp / "farms.json.tmp", "a file of the user's");  // never the temporary name
  fs::create_directory(tmp / "in-the-way");
  write_file(tmp / "in-the-way" / "x", "");
  // A regular file used as a folder fails with ENOTDIR whatever the user's permissions, so the
  // test also holds when run as root.
  auto r = save_registry(tmp / "in-the-way" / "x", Registry{});  // a folder that is a file
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory (os error 20)");
  EXPECT_EQ(file_text(tmp / "farms.json.tmp"), "a file of the user's");
  EXPECT_EQ(load_registry(tmp.path()), old);
}

TEST(NextFarmFile, SkipsNamesThatExist) {
  struct Case {
    std::uint32_t id;
    std::vector<std::string> present;
    std::string expected;
  };
  // The wanted name is morva.db for id 1 and farm-<id>.db otherwise; if taken, the number rises
  // until a name is free. With id 4 and both farm-4.db and farm-5.db present, the result is
  // farm-6.db. The last case must reach 4294967296 rather than wrap to 0, so the count needs more
  // than 32 bits.
  const Case cases[] = {
      {1, {}, "morva.db"},
      {1, {"morva.db"}, "farm-2.db"},
      {1, {"morva.db", "farm-2.db"}, "farm-3.db"},
      {2, {"morva.db"}, "farm-2.db"},
      {4, {"farm-4.db", "farm-5.db"}, "farm-6.db"},
      {4, {"farm-5.db"}, "farm-4.db"},
      {4294967295u, {"farm-4294967295.db"}, "farm-4294967296.db"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    for (const auto& f : c.present) write_file(tmp / f, "");
    EXPECT_EQ(next_farm_file(tmp.path(), c.id), c.expected) << c.id;
  }
}

}  // namespace
}  // namespace harvel
