// Replays recorded statements on a farm file with the system's native SQLite,
// one load at a time, for the farm benchmark's limit columns.
//   native_replay <farm file>
// Reads one JSON line per load: [{"kind": "select"|"batch", "stmts": [{"sql", "params"}]}, ...]
// and answers one line: "<native ms> <host side ms>". Native is prepare, bind,
// step and read every column; the host side is the bridge's own code for the
// same statements (select_rows_text writing the reply text, run_batch).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "bench_support.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"
#include "lib/startup.h"

using namespace harvel;

namespace {

using bench::Clock;
using bench::fail;

double ms_since(Clock::time_point t0) { return 1000 * bench::seconds_since(t0); }

// Prepare, bind, step and read every column: what SQLite alone needs.
void native_statement(sqlite3* db, const std::string& sql, const nlohmann::json& params) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
    fail(sqlite3_errmsg(db));
  auto values = json_to_sql_values(params);
  for (std::size_t i = 0; i < values.size(); ++i) bind_value(st, static_cast<int>(i + 1), values[i]);
  volatile std::size_t seen = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: seen = seen + static_cast<std::size_t>(sqlite3_column_int64(st, c)); break;
        case SQLITE_FLOAT: seen = seen + static_cast<std::size_t>(sqlite3_column_double(st, c)); break;
        case SQLITE_TEXT:
          seen = seen + (sqlite3_column_text(st, c) != nullptr) + static_cast<std::size_t>(sqlite3_column_bytes(st, c));
          break;
        case SQLITE_BLOB:
          seen = seen + (sqlite3_column_blob(st, c) != nullptr) + static_cast<std::size_t>(sqlite3_column_bytes(st, c));
          break;
        default: break;
      }
    }
  }
  if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db));
  sqlite3_finalize(st);
}

double replay_native(sqlite3* db, const nlohmann::json& log) {
  auto t0 = Clock::now();
  for (const auto& entry : log) {
    bool batch = entry.at("kind") == "batch";
    if (batch) (void)exec_script(db, "BEGIN");
    for (const auto& s : entry.at("stmts")) native_statement(db, s.at("sql"), s.at("params"));
    if (batch) (void)exec_script(db, "COMMIT");
  }
  return ms_since(t0);
}

double replay_host(sqlite3* db, const nlohmann::json& log) {
  auto t0 = Clock::now();
  for (const auto& entry : log) {
    if (entry.at("kind") == "select") {
      const auto& s = entry.at("stmts").at(0);
      auto text = select_rows_text(db, s.at("sql").get<std::string>(), s.at("params"));
      if (!text) fail(text.error());
    } else {
      std::vector<Stmt> stmts;
      for (const auto& s : entry.at("stmts")) stmts.push_back({s.at("sql"), s.at("params")});
      auto done = run_batch(db, stmts);
      if (!done) fail(done.error());
    }
  }
  return ms_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  bench::program = "native_replay";
  if (argc != 2) fail("usage: native_replay <farm file>");
  keep_large_buffers();  // as the host's start-up does
  auto db = open_farm_db(argv[1]);
  if (!db) fail(db.error());
  std::string line;
  while (std::getline(std::cin, line)) {
    auto log = nlohmann::json::parse(line, nullptr, false);
    if (!log.is_array()) fail("expected a JSON array of recorded statements");
    double native = replay_native(db->get(), log);
    double host = replay_host(db->get(), log);
    std::printf("%.3f %.3f\n", native, host);
    std::fflush(stdout);
  }
  return 0;
}
