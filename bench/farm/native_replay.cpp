// Replays recorded statements on a farm file with the system's native SQLite,
// one load at a time, for the farm benchmark's limit columns.
//   native_replay <farm file>
// Reads one JSON line per load: [{"kind": "select"|"batch", "stmts": [{"sql", "params"}]}, ...]
// and answers one line: "<native ms> <host side ms>". Native is prepare, bind,
// step and read every column; the host side is the bridge's own code for the
// same statements (select_rows_text writing the reply text, run_batch).
//
//   native_replay --bare-schema <farm file> <loads file> [rounds, default 7]
// Replays each load of the loads file the farm benchmark writes
// (out/<farm>.loads.json: {"ours": [index names], "loads": [{"name", "log"}]})
// natively on two temporary copies of the farm, one as the program has it and
// one with our own indexes dropped (the bare schema), and prints both medians
// and their ratio. The farm file itself is only read.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"
#include "app/startup.h"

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

namespace fs = std::filesystem;

// A copy of the farm through SQLite's online backup, which also carries what
// still sits in a write-ahead log beside the source.
DbHandle copy_farm(const fs::path& source, const fs::path& dest) {
  auto from = open_db(source.string(), SQLITE_OPEN_READONLY);
  if (!from) fail(from.error());
  auto to = open_db(dest.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!to) fail(to.error());
  sqlite3_backup* copy = sqlite3_backup_init(to->get(), "main", from->get(), "main");
  if (!copy) fail(sqlite_message(to->get()));
  int rc = sqlite3_backup_step(copy, -1);
  sqlite3_backup_finish(copy);
  if (rc != SQLITE_DONE) fail(sqlite_message(to->get()));
  to->reset();
  auto db = open_farm_db(dest);
  if (!db) fail(db.error());
  return std::move(*db);
}

void drop_index(sqlite3* db, const std::string& name) {
  auto found = prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
  if (!found) fail(found.error());
  sqlite3_bind_text(found->get(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  const bool there = sqlite3_step(found->get()) == SQLITE_ROW;
  found->reset();  // no statement left reading the schema while it changes
  if (!there)
    fail("the farm file has no index " + name + ": open it with the program (or the farm benchmark) first");
  char* sql = sqlite3_mprintf("DROP INDEX \"%w\"", name.c_str());
  auto dropped = exec_script(db, sql);
  sqlite3_free(sql);
  if (!dropped) fail(dropped.error());
}

// What one load takes on the bare schema beside the schema with our indexes,
// measured in turns. A load that runs for seconds on the bare schema gets
// fewer rounds there, within about kBareBudgetMs.
constexpr double kBareBudgetMs = 15000;

int bare_schema(const fs::path& farm, const fs::path& loads_file, int rounds) {
  std::ifstream in(loads_file);
  if (!in) fail("cannot read " + loads_file.string());
  auto loads = nlohmann::json::parse(in, nullptr, false);
  if (!loads.is_object() || !loads.contains("ours") || !loads.contains("loads"))
    fail(loads_file.string() + ": expected {\"ours\": [...], \"loads\": [...]}");
  const fs::path work = fs::temp_directory_path() / ("harvel-bare-schema-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  auto ours = copy_farm(farm, work / "ours.farm");
  auto bare = copy_farm(farm, work / "bare.farm");
  for (const auto& name : loads.at("ours")) drop_index(bare.get(), name.get<std::string>());

  std::printf("screen loads on native SQLite, the bare schema (without our %zu indexes) beside the schema with them\n",
              loads.at("ours").size());
  std::printf("  %-20s %13s %13s %15s %9s\n", "load", "bare ms", "with ours ms", "bare/with ours", "rounds");
  bool fewer = false;
  for (const auto& load : loads.at("loads")) {
    const auto& log = load.at("log");
    (void)replay_native(ours.get(), log);  // warm up the page caches
    const double first = replay_native(bare.get(), log);
    const int bare_rounds = std::clamp(static_cast<int>(kBareBudgetMs / std::max(first, 1.0)), 1, rounds);
    fewer = fewer || bare_rounds < rounds;
    std::vector<double> with, without;
    for (int i = 0; i < rounds; ++i) {
      with.push_back(replay_native(ours.get(), log));
      if (i < bare_rounds) without.push_back(replay_native(bare.get(), log));
    }
    const double b = bench::median(without), w = bench::median(with);
    const std::string counts = std::to_string(bare_rounds) + "/" + std::to_string(rounds);
    std::printf("  %-20s %13.2f %13.2f %15.1f %9s\n", load.at("name").get<std::string>().c_str(), b, w, b / w,
                counts.c_str());
    std::fflush(stdout);
  }
  std::printf("  rounds: bare/with ours, medians of each%s\n",
              fewer ? "; fewer on the bare schema where one load takes seconds there" : "");
  ours.reset();
  bare.reset();
  fs::remove_all(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::program = "native_replay";
  keep_large_buffers();  // as the host's start-up does
  if (argc >= 4 && argc <= 5 && std::string(argv[1]) == "--bare-schema")
    return bare_schema(argv[2], argv[3], argc == 5 ? std::max(1, std::atoi(argv[4])) : 7);
  if (argc != 2)
    fail("usage: native_replay <farm file>, or native_replay --bare-schema <farm file> <loads file> [rounds]");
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
