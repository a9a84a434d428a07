// Prints sync export and import times of a farm file beside their references,
// as medians of a few rounds measured in one run:
//  - sync_export_bytes (the sync file) beside `gzip -6` of the same JSON text;
//  - sync_import_bytes into an empty farm (before-sync backup included) beside
//    SQLite replaying the same rows as plain inserts in one transaction;
//  - an import of an identical file (nothing changes).
//  - imports of 4,000 and 8,000 new animals sharing one taken ear tag, whose
//    cost should grow with their count;
//  - the memory a peek and an import add at their peak, and a small file that
//    inflates to 200 MiB of JSON (a document and a flat array of zeros),
//    each beside its goal.
// Usage: sync_bench <farm file> [rounds, default 3]
// The farm benchmark (bench/farm) writes the design's large farm and runs this on it.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "farms/farm_commands.h"
#include "app/command_table.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"
#include "app/startup.h"
#include "sync/gzip.h"
#include "sync/sync_commands.h"
#include "sync/sync_document.h"
#include "sync/sync_import.h"
#include "sync/sync_tables.h"

using namespace harvel;
namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::fail;
using bench::median;
using bench::seconds_since;

void must(const Result<void>& r) {
  if (!r) fail(r.error());
}

// The farm's schema with none of its synced rows: what a new farm holds before its first import.
void empty_copy(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  auto db = open_farm_db(to);
  if (!db) fail(db.error());
  std::string sql = "PRAGMA foreign_keys=OFF; BEGIN;";
  auto tables = synced_tables();
  for (auto t = tables.rbegin(); t != tables.rend(); ++t) sql += "DELETE FROM " + std::string(t->name) + ";";
  sql += "DELETE FROM sync_tombstones; DELETE FROM settings WHERE key LIKE 'sync%'; COMMIT; VACUUM;";
  must(exec_script(db->get(), sql.c_str()));
}

// Every synced row of `from` inserted into `to` as it stands, one prepared INSERT a table, in one
// transaction, under the sync lock as an import inserts them (the change triggers stand aside), with
// statement journals in memory as an import keeps them. The rows come from a consistent farm, so
// foreign keys are not enforced: in id order a row may name a later one, and every later parent
// would then search its children for the open violation.
void plain_replay(sqlite3* from, sqlite3* to) {
  must(exec_script(to, "PRAGMA temp_store = MEMORY; PRAGMA foreign_keys = OFF; BEGIN; "
                       "DELETE FROM sync_lock; INSERT INTO sync_lock VALUES (1);"));
  for (const auto& t : synced_tables()) {
    auto read = prepare(from, "SELECT * FROM " + std::string(t.name));
    if (!read) fail(read.error());
    int n = sqlite3_column_count(read->get());
    std::string insert = "INSERT INTO " + std::string(t.name) + " VALUES (";
    for (int c = 0; c < n; ++c) insert += c ? ",?" : "?";
    auto write = prepare(to, insert + ")");
    if (!write) fail(write.error());
    while (sqlite3_step(read->get()) == SQLITE_ROW) {
      for (int c = 0; c < n; ++c) sqlite3_bind_value(write->get(), c + 1, sqlite3_column_value(read->get(), c));
      if (sqlite3_step(write->get()) != SQLITE_DONE) fail(sqlite_message(to));
      sqlite3_reset(write->get());
    }
  }
  must(exec_script(to, "DELETE FROM sync_lock; COMMIT; PRAGMA foreign_keys = ON;"));
}

double gzip_tool(const fs::path& json) {
  auto t0 = Clock::now();
  std::string cmd = "gzip -6 -c '" + json.string() + "' > '" + json.string() + ".gz'";
  if (std::system(cmd.c_str()) != 0) fail("gzip failed");
  return seconds_since(t0);
}

// A new farm in `state` holding `file`'s rows, opened; gives its path.
fs::path open_new_farm(AppState& state, const fs::path& file, const std::string& name) {
  auto id = add_farm(state, name);
  if (!id) fail(id.error());
  auto farms = list_farms(state);
  if (!farms) fail(farms.error());
  fs::path path;
  for (const auto& f : *farms)
    if (f.id == *id) path = state.data_dir / f.file;
  fs::copy_file(file, path, fs::copy_options::overwrite_existing);
  must(open_farm(state, *id));
  return path;
}

// Seconds to import `n` new animals that all carry the ear tag one local animal
// already has: every one is renamed with the next free " (k)".
double shared_tag_import(const fs::path& empty, const fs::path& dir, int n) {
  const fs::path file = dir / ("tags-" + std::to_string(n) + ".farm");
  fs::copy_file(empty, file, fs::copy_options::overwrite_existing);
  auto db = open_farm_db(file);
  if (!db) fail(db.error());
  must(exec_script(db->get(), "INSERT INTO animals (code, ear_tag, sex, origin, entry_date) "
                              "VALUES ('S-0001', 'FR1', 'F', 'initial', '2024-01-01')"));
  auto schema = query_int(db->get(), "SELECT version FROM schema_version");
  if (!schema) fail(schema.error());
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < n; ++i)
    rows.push_back({"S-" + std::to_string(100000 + i), "FR1", "F", "initial", "2024-01-01", "t" + std::to_string(i), 1000});
  nlohmann::json doc = {{"format", kSyncFormat}, {"formatVersion", 1}, {"schema", *schema}, {"farmId", "bench"},
                        {"tables", {{"animals", {{"cols", {"code", "ear_tag", "sex", "origin", "entry_date", "uid", "mtime"}},
                                                 {"rows", std::move(rows)}}}}}};
  auto t0 = Clock::now();
  auto done = apply_sync_document(db->get(), doc, false);
  double s = seconds_since(t0);
  if (!done) fail(done.error());
  return s;
}

// A figure of /proc/self/status in bytes (its kB).
std::size_t status_bytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key) && line[std::string_view(key).size()] == ':')
      return std::strtoull(line.c_str() + std::string_view(key).size() + 1, nullptr, 10) * 1024;
  return 0;
}

struct Peak {
  double seconds;
  std::size_t added;  // the peak resident memory above what the process held before
};

// Times `run` and takes the memory it adds at its peak: freed heap is handed
// back first and the kernel's high-water mark reset, so the mark is the run's.
template <class Run>
Peak measure(Run&& run) {
  malloc_trim(0);
  const std::size_t before = status_bytes("VmRSS");
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  auto t0 = Clock::now();
  run();
  double s = seconds_since(t0);
  std::size_t peak = status_bytes("VmHWM");
  return {s, peak > before ? peak - before : 0};
}

double mib(std::size_t bytes) { return bytes / 1048576.0; }

// A small document followed by a member holding a flat array of zeros, `size` bytes of JSON in all.
std::string zeros_document(std::int64_t schema, std::size_t size) {
  std::string text = R"({"farmId":"zeros","format":"morva-farm-sync","formatVersion":1,"schema":)" +
                     std::to_string(schema) + R"(,"tables":{},"zeros":[0)";
  text.reserve(size + 16);
  while (text.size() + 3 < size) text += ",0";
  text += "]}";
  return text;
}

Reply peek(AppState& state, const fs::path& file) {
  Request req;
  req.name = "sync_peek";
  req.args = {{"path", file.string()}};
  return handle_request(req, state);
}

Reply import(AppState& state, const std::string& bytes) {
  Request req;
  req.name = "sync_import_bytes";
  req.raw = bytes;
  return handle_request(req, state);
}

}  // namespace

int main(int argc, char** argv) {
  bench::program = "sync_bench";
  if (argc < 2) fail("usage: sync_bench <farm file> [rounds]");
  const fs::path source = fs::absolute(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  fs::path work = fs::temp_directory_path() / ("harvel-sync-bench-" + std::to_string(::getpid()));
  fs::remove_all(work);
  auto made = create_app_state(work / "data");
  if (!made) fail(made.error());
  AppState& state = **made;
  const fs::path empty = work / "empty.farm";
  empty_copy(source, empty);
  open_new_farm(state, source, "Export");

  // The first export in a process, then steady rounds beside gzip -6 of the same text.
  auto t0 = Clock::now();
  auto bytes = sync_export_bytes(state);
  double first_export = seconds_since(t0);
  if (!bytes) fail(bytes.error());
  auto text = gunzip_member(*bytes, std::size_t{1} << 32);
  if (!text) fail(text.error());
  const fs::path json = work / "doc.json";
  { std::ofstream(json, std::ios::binary) << *text; }
  std::vector<double> exports, gzips, texts;
  for (int i = 0; i < rounds; ++i) {
    t0 = Clock::now();
    if (!sync_export_bytes(state)) fail("export failed");
    exports.push_back(seconds_since(t0));
    gzips.push_back(gzip_tool(json));
    // Where the export's time goes: the text from the rows, the rest is deflating it.
    auto db = state.db.lock();
    if (!db || !**db) fail("the farm is not open");
    t0 = Clock::now();
    if (!sync_document_text((*db)->get())) fail("export failed");
    texts.push_back(seconds_since(t0));
  }

  std::vector<double> imports, replays, reimports;
  std::uint64_t added = 0;
  for (int i = 0; i < rounds; ++i) {
    open_new_farm(state, empty, "Import " + std::to_string(i));
    t0 = Clock::now();
    Reply first = import(state, *bytes);
    imports.push_back(seconds_since(t0));
    if (first.kind != Reply::Kind::json) fail(first.body);
    added = nlohmann::json::parse(first.body).value("added", std::uint64_t{0});
    t0 = Clock::now();
    Reply again = import(state, *bytes);
    reimports.push_back(seconds_since(t0));
    if (again.kind != Reply::Kind::json) fail(again.body);

    const fs::path target = work / "replay.farm";
    fs::copy_file(empty, target, fs::copy_options::overwrite_existing);
    auto from = open_db(source.string(), SQLITE_OPEN_READONLY);
    auto to = open_farm_db(target);
    if (!from || !to) fail("cannot open the replay files");
    t0 = Clock::now();
    plain_replay(from->get(), to->get());
    replays.push_back(seconds_since(t0));
  }

  const double e = median(exports), g = median(gzips), im = median(imports), r = median(replays),
               re = median(reimports);
  std::printf("sync on %s, medians of %d rounds: JSON %.1f MB, file %.1f MB, %llu rows added by an import\n",
              source.filename().c_str(), rounds, text->size() / 1e6, bytes->size() / 1e6,
              static_cast<unsigned long long>(added));
  std::printf("sync_export           %7.3f s   first in the process %.3f s; the text from the rows %.3f s of it\n", e,
              first_export, median(texts));
  std::printf("gzip -6 of the JSON   %7.3f s   export / gzip -6 = %.2f (first %.2f)\n", g, e / g, first_export / g);
  std::printf("sync_import (empty)   %7.3f s   before-sync backup and merge\n", im);
  std::printf("plain replay          %7.3f s   import / replay = %.2f (goal at most 1.30)\n", r, im / r);
  std::printf("re-import             %7.3f s   (identical file: nothing changes)\n", re);
  double tags_4k = shared_tag_import(empty, work, 4000);
  double tags_8k = shared_tag_import(empty, work, 8000);
  std::printf("shared tag            %7.3f s for 4,000 new animals, %.3f s for 8,000  8,000 / 4,000 = %.2f\n", tags_4k,
              tags_8k, tags_8k / tags_4k);

  // Memory at the peak, each in a fresh farm.
  const fs::path file = work / "farm.morvasync";
  { std::ofstream(file, std::ios::binary) << *bytes; }
  const double json_mib = mib(text->size());
  Peak peeked = measure([&] {
    if (peek(state, file).kind != Reply::Kind::json) fail("peek failed");
  });
  std::printf("sync_peek             %7.3f s   peak %+.0f MiB (goal at most 64 MiB)\n", peeked.seconds, mib(peeked.added));
  open_new_farm(state, empty, "Memory");
  Peak imported = measure([&] {
    if (import(state, *bytes).kind != Reply::Kind::json) fail("import failed");
  });
  std::printf("sync_import (empty)   %7.3f s   peak %+.0f MiB (goal at most 2 x %.0f MiB JSON + 100 = %.0f MiB)\n",
              imported.seconds, mib(imported.added), json_mib, 2 * json_mib + 100);

  auto schema = query_int(state.db.lock().value()->get(), "SELECT version FROM schema_version");
  if (!schema) fail(schema.error());
  std::string zeros;
  {
    auto zeros_text = zeros_document(*schema, std::size_t{200} << 20);
    auto gz = gzip_bytes(zeros_text);
    if (!gz) fail(gz.error());
    zeros = std::move(*gz);
  }
  const fs::path zeros_file = work / "zeros.morvasync";
  { std::ofstream(zeros_file, std::ios::binary) << zeros; }
  std::string peek_answer, import_answer;
  Peak zeros_peek = measure([&] { peek_answer = peek(state, zeros_file).body.substr(0, 40); });
  Peak zeros_import = measure([&] { import_answer = import(state, zeros).body.substr(0, 40); });
  std::printf("zeros file (%.0f KB, 200 MiB of JSON), goal within 1 GiB and 10 s:\n", zeros.size() / 1e3);
  std::printf("  sync_peek           %7.3f s   peak %+.0f MiB   %s\n", zeros_peek.seconds, mib(zeros_peek.added),
              peek_answer.c_str());
  std::printf("  sync_import_bytes   %7.3f s   peak %+.0f MiB   %s\n", zeros_import.seconds, mib(zeros_import.added),
              import_answer.c_str());
  fs::remove_all(work);
  return 0;
}
