// Runs every case of the shared merge corpus: a local farm, a document, and
// the expected farm and summary. HARVEL_UPDATE_CORPUS=1 rewrites the expected files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sync/sync_import.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> case_names() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(test::fixtures_dir() / "sync"))
    if (e.is_directory()) out.push_back(e.path().filename().string());
  // A directory iterator gives entries in no fixed order; sorting keeps the test order the same on
  // every machine.
  std::sort(out.begin(), out.end());
  return out;
}

class SyncCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(SyncCorpus, MergeGivesTheExpectedFarmAndSummary) {
  fs::path dir = test::fixtures_dir() / "sync" / GetParam();
  test::TempDir tmp;
  DbHandle db = test::make_farm_db(tmp / "farm.db");
  test::exec_sql(db.get(), slurp(dir / "local.sql"));
  json doc = json::parse(slurp(dir / "document.json"));
  json options = fs::exists(dir / "case.json") ? json::parse(slurp(dir / "case.json")) : json::object();
  bool force = options.value("force", false);
  json before = test::canonical_dump(db.get());

  auto result = apply_sync_document(db.get(), doc, force);
  // A refusal becomes an object with the error text, so refused cases are compared through the
  // same expected-summary file as accepted ones.
  nlohmann::ordered_json summary = result ? result->to_json() : nlohmann::ordered_json{{"error", result.error()}};
  json farm = test::canonical_dump(db.get(), result.has_value());

  EXPECT_EQ(test::check_farm(db.get()), "ok");
  EXPECT_EQ(test::count(db.get(), "SELECT COUNT(*) FROM sync_lock"), 0);
  EXPECT_TRUE(sqlite3_get_autocommit(db.get()));
  if (result) {
    auto audit = test::query(db.get(), "SELECT action, entity, entity_id, details FROM audit_log ORDER BY rowid DESC LIMIT 1");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["action"], "sync");
    EXPECT_EQ(audit[0]["entity"], "farm");
    EXPECT_TRUE(audit[0]["entity_id"].is_null());
    EXPECT_EQ(audit[0]["details"], result->audit_details());
  } else {
    EXPECT_EQ(farm, before) << "a refused import changed the farm";
  }

  if (std::getenv("HARVEL_UPDATE_CORPUS")) {
    std::ofstream(dir / "expected-farm.json", std::ios::binary) << test::dump_text(farm);
    std::ofstream(dir / "expected-summary.json", std::ios::binary) << summary.dump(2) << "\n";
    return;
  }
  // Dumping and parsing again turns the ordered summary into plain json, so key order plays no
  // part in the comparison.
  EXPECT_EQ(json::parse(summary.dump()), json::parse(slurp(dir / "expected-summary.json")));
  json expected = json::parse(slurp(dir / "expected-farm.json"));
  EXPECT_EQ(test::dump_text(farm), test::dump_text(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncCorpus, ::testing::ValuesIn(case_names()),
                         [](const auto& info) {
                           std::string n = info.param;
                           // Test names may not hold characters such as a hyphen. Folders a-b and
                           // a_b would both become a_b, and names must be unique.
                           for (auto& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace harvel
