// Prints sync export and import times of a generated large farm beside
// `gzip -6` of the same JSON, and an import of an identical file, as ratios
// measured in one run; then imports of many new animals sharing one taken ear
// tag, whose cost should grow with their count. Usage: sync_bench <farm-schema.sql> [scale]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "lib/sql_bridge.h"
#include "sync/sync_document.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"

using namespace harvel;
namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void must(const Result<void>& r) {
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    std::exit(1);
  }
}

DbHandle new_farm(const fs::path& path, const std::string& schema) {
  auto db = open_farm_db(path);
  if (!db) std::exit(1);
  must(exec_script(db->get(), schema.c_str()));
  return std::move(*db);
}

// A stand-in for the large farm: about 16,000 animals, 9,000 lambings,
// 50,000 weights, 800 treatments with 150,000 links, sales, incomes, expenses and audit rows.
void fill(sqlite3* db, int scale) {
  std::string s = std::to_string(scale);
  std::string sql = R"(
    BEGIN;
    INSERT INTO settings (key, value) VALUES ('farmName', 'Grande ferme');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO zones (name) SELECT 'Zone ' || i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) INSERT INTO treatment_types (name) SELECT 'Type ' || i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16000 * @S@)
      INSERT INTO animals (code, sex, origin, entry_date, zone_id, status, notes)
      SELECT printf('S-%05d', i), CASE WHEN i % 3 = 0 THEN 'M' ELSE 'F' END, 'initial', '2015-01-01',
             1 + i % 10, CASE WHEN i % 5 = 0 THEN 'active' ELSE 'sold' END, 'note ' || i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000 * @S@)
      INSERT INTO lambings (ewe_id, date, born_alive) SELECT 1 + (i * 7) % (16000 * @S@), '2020-03-01', 2 FROM n;
    UPDATE animals SET dam_id = 1 + (id * 13) % 5000, lambing_id = 1 + id % (9000 * @S@) WHERE id > 5000;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000 * @S@)
      INSERT INTO weights (animal_id, date, kg) SELECT 1 + i % (16000 * @S@), '2021-01-01', 30.5 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800 * @S@)
      INSERT INTO treatments (date, type_id, cost) SELECT '2022-01-01', 1 + i % 20, 10 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 150000 * @S@ - 1)
      INSERT INTO treatment_animals (treatment_id, animal_id) SELECT 1 + i % (800 * @S@), 1 + i / (800 * @S@) FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000 * @S@)
      INSERT INTO sales (animal_id, date, price) SELECT i, '2023-01-01', 1200 FROM n;
    INSERT INTO incomes (date, category, amount, source_type, source_id) SELECT date, 'animal_sale', price, 'sale', id FROM sales;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000 * @S@)
      INSERT INTO expenses (date, category, amount) SELECT '2023-02-01', 'feed', 99.5 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000 * @S@)
      INSERT INTO audit_log (action, entity, entity_id, details) SELECT 'create', 'animal', i, '{"code":"S-1"}' FROM n;
    COMMIT;)";
  for (std::size_t p; (p = sql.find("@S@")) != std::string::npos;) sql.replace(p, 3, s);
  must(exec_script(db, sql.c_str()));
}

// Seconds to import `n` new animals that all carry the ear tag one local animal
// already has: every one is renamed with the next free " (k)".
double shared_tag_import(const fs::path& dir, const std::string& schema, int n) {
  DbHandle db = new_farm(dir / ("tags-" + std::to_string(n) + ".db"), schema);
  must(exec_script(db.get(), "INSERT INTO animals (code, ear_tag, sex, origin, entry_date) "
                             "VALUES ('S-0001', 'FR1', 'F', 'initial', '2024-01-01')"));
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < n; ++i)
    rows.push_back({"S-" + std::to_string(100000 + i), "FR1", "F", "initial", "2024-01-01", "t" + std::to_string(i), 1000});
  nlohmann::json doc = {{"format", kSyncFormat}, {"formatVersion", 1}, {"schema", 10}, {"farmId", "bench"},
                        {"tables", {{"animals", {{"cols", {"code", "ear_tag", "sex", "origin", "entry_date", "uid", "mtime"}},
                                                 {"rows", std::move(rows)}}}}}};
  auto t0 = std::chrono::steady_clock::now();
  auto done = apply_sync_document(db.get(), doc, false);
  double s = seconds_since(t0);
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().c_str());
    std::exit(1);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sync_bench <farm-schema.sql> [scale]\n");
    return 2;
  }
  std::stringstream schema;
  schema << std::ifstream(argv[1]).rdbuf();
  int scale = argc > 2 ? std::atoi(argv[2]) : 1;
  fs::path dir = fs::temp_directory_path() / ("harvel-sync-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  DbHandle farm = new_farm(dir / "large.db", schema.str());
  fill(farm.get(), scale);

  auto t0 = std::chrono::steady_clock::now();
  auto doc = build_sync_document(farm.get());
  double build_s = seconds_since(t0);
  if (!doc) return 1;
  t0 = std::chrono::steady_clock::now();
  auto bytes = gzip_sync_document(*doc);
  double gzip_s = seconds_since(t0);
  if (!bytes) return 1;
  std::string text = doc->dump();
  { std::ofstream(dir / "doc.json", std::ios::binary) << text; }
  t0 = std::chrono::steady_clock::now();
  if (std::system(("gzip -6 -c '" + (dir / "doc.json").string() + "' > '" + (dir / "doc.json.gz").string() + "'").c_str()) != 0) return 1;
  double gzip_tool_s = seconds_since(t0);
  double export_s = build_s + gzip_s;

  DbHandle copy = new_farm(dir / "copy.db", schema.str());
  t0 = std::chrono::steady_clock::now();
  auto parsed = parse_sync_bytes(*bytes);
  if (!parsed) return 1;
  auto first = apply_sync_document(copy.get(), *parsed, false);
  double import_s = seconds_since(t0);
  if (!first) {
    std::fprintf(stderr, "%s\n", first.error().c_str());
    return 1;
  }
  t0 = std::chrono::steady_clock::now();
  auto again = apply_sync_document(copy.get(), *parse_sync_bytes(*bytes), false);
  double reimport_s = seconds_since(t0);
  if (!again) return 1;

  std::printf("sync bench (scale %d): JSON %.1f MB, file %.1f MB, %u rows added\n", scale, text.size() / 1e6,
              bytes->size() / 1e6, first->added);
  std::printf("export      %7.3f s (build %.3f s + gzip %.3f s)\n", export_s, build_s, gzip_s);
  std::printf("gzip -6     %7.3f s  export / gzip -6 = %.2f\n", gzip_tool_s, export_s / gzip_tool_s);
  std::printf("import      %7.3f s  import / gzip -6 = %.2f\n", import_s, import_s / gzip_tool_s);
  std::printf("re-import   %7.3f s  (identical file: nothing changes)  import / re-import = %.2f\n", reimport_s,
              import_s / reimport_s);
  double tags_4k = shared_tag_import(dir, schema.str(), 4000);
  double tags_8k = shared_tag_import(dir, schema.str(), 8000);
  std::printf("shared tag  %7.3f s for 4,000 new animals, %.3f s for 8,000  8,000 / 4,000 = %.2f\n", tags_4k, tags_8k,
              tags_8k / tags_4k);
  farm.reset();
  copy.reset();
  fs::remove_all(dir);
  return 0;
}
