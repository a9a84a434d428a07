// Times backup_now (online copy and integrity check) on a farm of about 200 MB
// beside the sqlite3 shell's ".backup" of the same file, in one run.
//
// Usage: bench_backup [size in MB, default 200] [work folder, default a temporary one]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "farms/farm_commands.h"
#include "lib/command_table.h"
#include "lib/files.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"
#include "lib/startup.h"

namespace fs = std::filesystem;
using namespace harvel;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_backup: %s\n", what.c_str());
  std::exit(1);
}

// The farm schema filled with audit rows of about 1 KB each, plus animals.
void make_farm(const fs::path& file, long megabytes) {
  auto schema = read_file(fs::path(HARVEL_SOURCE_DIR) / "tests/fixtures/farm-schema.sql");
  if (!schema) fail(schema.error());
  auto db = open_farm_db(file);
  if (!db) fail(db.error());
  if (auto r = exec_script(db->get(), schema->c_str()); !r) fail(r.error());
  long rows = megabytes * 1024 * 1024 / 1300;
  std::string fill =
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16000) "
      "INSERT INTO animals (code, sex, origin, entry_date, birth_date, status) "
      "SELECT 'A' || i, CASE i % 3 WHEN 0 THEN 'M' ELSE 'F' END, 'initial', '2015-01-01', "
      "date('2015-01-01', '+' || (i % 3650) || ' days'), CASE WHEN i % 5 = 0 THEN 'active' ELSE 'sold' END FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) + ") "
      "INSERT INTO audit_log (action, entity, entity_id, details) "
      "SELECT 'update', 'animal', i % 16000, hex(randomblob(500)) FROM n;"
      "COMMIT;";
  if (auto r = exec_script(db->get(), fill.c_str()); !r) fail(r.error());
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("harvel-bench-" + std::to_string(getpid()));
  fs::remove_all(work);
  auto state = create_app_state(work);
  if (!state) fail(state.error());
  auto id = add_farm(**state, "Bench");
  if (!id) fail(id.error());
  auto start = std::chrono::steady_clock::now();
  make_farm(work / "morva.db", megabytes);
  std::printf("farm: %.1f MB, generated in %.1f s\n", fs::file_size(work / "morva.db") / 1048576.0, seconds_since(start));
  if (auto r = open_farm(**state, *id); !r) fail(r.error());  // also makes the day's backup

  Request req;
  req.name = "backup_now";
  start = std::chrono::steady_clock::now();
  Reply reply = handle_request(req, **state);
  double ours = seconds_since(start);
  if (reply.kind != Reply::Kind::json) fail(reply.body);

  fs::path dest = work / "shell-backup.db";
  std::string cmd = "sqlite3 '" + (work / "morva.db").string() + "' \".backup '" + dest.string() + "'\"";
  start = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) fail("sqlite3 .backup failed (is the sqlite3 shell installed?)");
  double shell = seconds_since(start);

  std::printf("backup_now (copy, check, rename, retention): %.3f s\n", ours);
  std::printf("sqlite3 .backup (copy only):                 %.3f s\n", shell);
  std::printf("ratio backup_now / sqlite3 .backup:          %.2f\n", ours / shell);
  fs::remove_all(work);
  return 0;
}
