// Prints sync export and import times of a farm file beside their references,
// as medians of a few rounds measured in one run:
//  - sync_export_bytes (the sync file) beside `gzip -6` of the same JSON text;
//  - sync_import_bytes into an empty farm (before-sync backup included) beside
//    SQLite replaying the same rows as plain inserts in one transaction;
//  - an import of an identical file (nothing changes, so no backup is taken).
//  - imports of 4,000 and 8,000 new animals sharing one taken ear tag, whose
//    cost should grow with their count;
//  - where an import's time goes (read, before-sync backup, merge), into an
//    empty farm and again with the identical file, which takes no backup;
//  - the memory and time of a peek and an import, each in a child process on
//    a new farm (its peak resident memory from getrusage): the farm's file,
//    and small files made to hurt (rows that are no rows, one huge unread
//    text, a huge device, 200 MiB of zeros, a text past the inflated cap, a
//    huge farmId or header member, a setting or notes written as an array of
//    one huge text), each beside its goal;
//  - the same for a file just under the file cap whose one unread text barely
//    compresses: a peek holds a window of it, not the file.
// Usage: sync_bench <farm file> [rounds, default 3]
// The farm benchmark (bench/farm) writes the design's large farm and runs this on it.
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
#include "gzip_pattern.h"
#include "farms/farm_commands.h"
#include "app/command_table.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"
#include "app/startup.h"
#include "sync/gzip.h"
#include "sync/sync_commands.h"
#include "sync/sync_document.h"
#include "backup/create_backup.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"
#include "sync/sync_tables.h"

using namespace harvel;
namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::fail;
using support::gzip_pattern;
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
    rows.push_back({std::string("S-").append(std::to_string(100000 + i)), "FR1", "F", "initial", "2024-01-01", std::string("t").append(std::to_string(i)), 1000});
  nlohmann::json doc = {{"format", kSyncFormat}, {"formatVersion", 1}, {"schema", *schema}, {"farmId", "be0c4be0c4be0c4be0c4be0c"},
                        {"tables", {{"animals", {{"cols", {"code", "ear_tag", "sex", "origin", "entry_date", "uid", "mtime"}},
                                                 {"rows", std::move(rows)}}}}}};
  auto t0 = Clock::now();
  auto done = apply_sync_document(db->get(), doc, false);
  double s = seconds_since(t0);
  if (!done) fail(done.error());
  return s;
}

double mib(std::size_t bytes) { return bytes / 1048576.0; }

Reply peek(AppState& state, const fs::path& file) {
  Request req;
  req.name = "sync_peek";
  req.args = {{"path", file.string()}};
  return handle_request(req, state);
}

Reply import_file(AppState& state, const fs::path& file) {
  Request req;
  req.name = "sync_import";
  req.args = {{"path", file.string()}, {"force", false}};
  return handle_request(req, state);
}

// `size` bytes of random base64: text that deflates to about three quarters of itself.
std::string random_base64(std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out(size, ' ');
  std::uint64_t x = 0x9e3779b97f4a7c15u;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = kAlphabet[x & 63];
  }
  return out;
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

  // Where an import's time goes, into an empty farm and again with the identical file.
  {
    struct Parts {
      double read = 0, backup = 0, merge = 0;
      bool backed_up = false;
    };
    // The import's own steps (before_sync_backup.cpp), the backup timed where the merge takes it.
    auto parts = [&] {
      Parts p;
      auto t = Clock::now();
      auto doc = read_sync_bytes(*bytes, DocumentPart::merge);
      p.read = seconds_since(t);
      if (!doc) fail(doc.error());
      BackupFilesLock files;
      auto db = state.db.lock();
      if (!db || !**db) fail("the farm is not open");
      sqlite3* conn = (*db)->get();
      t = Clock::now();
      auto done = apply_sync_document(conn, *doc, false, [&]() -> Result<void> {
        auto b = Clock::now();
        auto made = backup_locked_farm(state, files, conn, "before-sync");
        p.backup = seconds_since(b);
        p.backed_up = true;
        if (!made) return std::unexpected(made.error());
        return {};
      });
      p.merge = seconds_since(t) - p.backup;
      if (!done) fail(done.error());
      return p;
    };
    open_new_farm(state, empty, "Parts");
    Parts full = parts(), again = parts();
    auto backup_text = [](const Parts& p) {
      char out[32];
      if (p.backed_up) std::snprintf(out, sizeof out, "%7.3f s", p.backup);
      else std::snprintf(out, sizeof out, "   none  ");
      return std::string(out);
    };
    std::printf("where an import's time goes       into an empty farm   identical file again\n");
    std::printf("  read (gunzip, parse)            %7.3f s            %7.3f s\n", full.read, again.read);
    std::printf("  before-sync backup              %s            %s   (taken only before a change)\n",
                backup_text(full).c_str(), backup_text(again).c_str());
    std::printf("  merge (compare; write; commit)  %7.3f s            %7.3f s   (the write: about %.3f s)\n",
                full.merge, again.merge, std::max(0.0, full.merge - again.merge));
    std::printf("re-import / import                %7.2f (goal at most 0.25)\n", re / im);
  }

  // Memory and time at the peak, each run in a child process of its own on a
  // new farm, its peak resident memory as getrusage gives it, above what the
  // child held when it started.
  auto schema = query_int(state.db.lock().value()->get(), "SELECT version FROM schema_version");
  if (!schema) fail(schema.error());
  int children = 0;
  auto in_new_farm = [&](auto&& run) {
    const fs::path folder = work / ("child-" + std::to_string(++children));
    return bench::in_child([&]() -> std::string {
      auto own = create_app_state(folder / "data");
      if (!own) return own.error();
      open_new_farm(**own, empty, "Child");
      return run(**own);
    });
  };
  auto answer_of = [](const Reply& r) {
    std::string text = r.body.substr(0, 40);
    if (r.body.size() > 40) text += "... (" + std::to_string(r.body.size()) + " bytes)";
    return text;
  };
  // `seconds`: the time goal, 0 for none.
  auto show = [](const char* what, const bench::ChildRun& run, double goal_mib, const char* goal, double seconds = 10) {
    const bool in_goal = (seconds == 0 || run.seconds <= seconds) && mib(run.added()) <= goal_mib;
    std::printf("  %-34s %7.3f s  peak %+6.0f MiB  %-9s %s%s\n", what, run.seconds, mib(run.added()),
                in_goal ? "(in goal)" : "(OVER)", goal, seconds ? (seconds == 10 ? ", 10 s" : ", 3 s") : "");
    std::printf("  %-34s %s\n", "", run.ended ? run.answer.c_str() : "the child did not end normally");
  };
  const fs::path file = work / "farm.morvasync";
  { std::ofstream(file, std::ios::binary) << *bytes; }
  const double json_mib = mib(text->size());
  std::printf("memory and time, each in a child process (goal: every case answered within 10 s):\n");
  show("sync_peek of the farm", in_new_farm([&](AppState& s) { return answer_of(peek(s, file)); }), 64,
       "goal at most 64 MiB", 0);
  char goal[96];
  std::snprintf(goal, sizeof goal, "goal at most 2 x %.0f MiB JSON + 100 = %.0f MiB", json_mib, 2 * json_mib + 100);
  show("sync_import of the farm (empty)", in_new_farm([&](AppState& s) { return answer_of(import(s, *bytes)); }),
       2 * json_mib + 100, goal, 0);

  // Files made to hurt: each small, each inflating to much more.
  const std::string format = R"({"format":"morva-farm-sync","formatVersion":1,"schema":)" + std::to_string(*schema) + ",";
  const std::string head = format + R"("farmId":"badf00dbadf00dbadf00dbad",)";
  const std::string animal = R"("tables":{"animals":{"cols":["code","sex","origin","entry_date","notes","uid","mtime"],)"
                             R"("rows":[["S-0002","F","initial","2024-01-01",)";
  const std::string rows_head = head + R"("tables":{"weights":{"cols":["uid"],"rows":[)";
  struct Hostile {
    const char* what;
    std::string bytes;
    std::size_t json;
    bool peek;
  };
  const std::size_t MiB = std::size_t{1} << 20;
  const Hostile hostile[] = {
      {"weights rows: 20 MiB of 0,", gzip_pattern(rows_head, "0,", 20 * MiB, "0]}}}"), 20 * MiB, false},
      {"weights rows: 50 MiB of [],", gzip_pattern(rows_head, "[],", 50 * MiB, "[]]}}}"), 50 * MiB, false},
      {"weights rows: 200 MiB of 0,", gzip_pattern(rows_head, "0,", 200 * MiB, "0]}}}"), 200 * MiB, false},
      {"an unread member: one 200 MiB text", gzip_pattern(head + R"("junk":")", "x", 200 * MiB, R"("})"), 200 * MiB, true},
      {"a 50 MiB device", gzip_pattern(head + R"("device":")", "d", 50 * MiB, R"(","tables":{}})"), 50 * MiB, true},
      {"zeros: 200 MiB of an unread array", gzip_pattern(head + R"("tables":{},"zeros":[)", "0,", 200 * MiB, "0]}"),
       200 * MiB, true},
      {"one 1,100 MiB text (over the cap)", gzip_pattern(head + R"("junk":")", "x", 1100 * MiB, R"("})"), 1100 * MiB,
       true},
      {"a 300 MiB farmId", gzip_pattern(format + R"("farmId":")", "a", 300 * MiB, R"("})"), 300 * MiB, true},
      {"the setting nest as an array of one 200 MiB text",
       gzip_pattern(head + R"("settings":[["nest",[")", "n", 200 * MiB, R"("],5]]})"), 200 * MiB, true},
      {"an animal's notes as an array of one 300 MiB text", gzip_pattern(head + animal + R"([")", "x", 300 * MiB, R"("],"a2",5]]}}})"),
       300 * MiB, true},
      {"a 300 MiB header member animals", gzip_pattern(head + R"("animals":")", "9", 300 * MiB, R"("})"), 300 * MiB, true},
  };
  for (const auto& h : hostile) {
    std::printf("%s (file %.0f KB, %.0f MiB of JSON):\n", h.what, h.bytes.size() / 1e3, mib(h.json));
    const bool over = h.json > (std::size_t{1} << 30);
    // Reading at speed: the zeros file is held to 3 s a read.
    const double seconds = std::string_view(h.what).starts_with("zeros") ? 3 : 10;
    if (h.peek) {
      const fs::path hostile_file = work / "hostile.morvasync";
      { std::ofstream(hostile_file, std::ios::binary) << h.bytes; }
      show("sync_peek", in_new_farm([&](AppState& s) { return answer_of(peek(s, hostile_file)); }),
           over ? 1024 : 64, over ? "goal: refused within 1 GiB" : "goal at most 64 MiB", seconds);
    }
    char import_goal[96];
    std::snprintf(import_goal, sizeof import_goal, "goal at most 2 x %.0f MiB JSON + 100 = %.0f MiB", mib(h.json),
                  2 * mib(h.json) + 100);
    show("sync_import_bytes", in_new_farm([&](AppState& s) { return answer_of(import(s, h.bytes)); }),
         over ? 1024 : 2 * mib(h.json) + 100, over ? "goal: refused within 1 GiB" : import_goal, seconds);
  }

  // A file just under the file cap: one unread text that barely compresses, so
  // what a reading holds shows whether it holds the file.
  {
    const fs::path near_cap = work / "near-cap.morvasync";
    std::size_t file_size = 0;
    const std::size_t json_size = 330 * MiB;
    {
      std::string bytes = gzip_pattern(head + R"("junk":")", random_base64(MiB), json_size, R"("})");
      file_size = bytes.size();
      std::ofstream(near_cap, std::ios::binary) << bytes;
    }
    const double cap_mib = mib(SyncReadLimits{}.max_file);
    std::printf("a file near the file cap: one unread text of random base64 (file %.0f MiB of at most %.0f, %.0f MiB of JSON):\n",
                mib(file_size), cap_mib, mib(json_size));
    show("sync_peek", in_new_farm([&](AppState& s) { return answer_of(peek(s, near_cap)); }), 64,
         "goal at most 64 MiB");
    char import_goal[96];
    std::snprintf(import_goal, sizeof import_goal, "goal at most 2 x %.0f MiB JSON + 100 = %.0f MiB", mib(json_size),
                  2 * mib(json_size) + 100);
    show("sync_import of the file", in_new_farm([&](AppState& s) { return answer_of(import_file(s, near_cap)); }),
         2 * mib(json_size) + 100, import_goal);
  }
  fs::remove_all(work);
  return 0;
}
