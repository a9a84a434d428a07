// Times backup_now (online copy and full integrity check) and restore_backup on
// a farm file beside the sqlite3 shell doing the same work on the same file, as
// medians of a few rounds measured in one run.
//
// Usage: bench_backup <farm file> [rounds, default 3]
// The farm benchmark (bench/farm) writes the design's large farm and runs this on it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/backup_list.h"
#include "bench_support.h"
#include "farms/farm_commands.h"
#include "app/command_table.h"
#include "app/startup.h"

namespace fs = std::filesystem;
using namespace harvel;

namespace {

using bench::Clock;
using bench::fail;
using bench::median;
using bench::seconds_since;

std::string quoted(const fs::path& p) {
  std::string text = p.string();
  text.insert(0, 1, '\'');
  text += '\'';
  return text;
}

double shell(const std::string& cmd) {
  auto start = Clock::now();
  if (std::system((cmd + " > /dev/null").c_str()) != 0) fail("failed: " + cmd + " (is the sqlite3 shell installed?)");
  return seconds_since(start);
}

double command(AppState& state, const std::string& name, nlohmann::json args = nlohmann::json::object()) {
  Request req;
  req.name = name;
  req.args = std::move(args);
  auto start = Clock::now();
  Reply reply = handle_request(req, state);
  double took = seconds_since(start);
  if (reply.kind != Reply::Kind::json) fail(name + ": " + reply.body);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  bench::program = "bench_backup";
  if (argc < 2) fail("usage: bench_backup <farm file> [rounds]");
  const fs::path source = fs::absolute(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  fs::path work = fs::temp_directory_path() / ("harvel-bench-" + std::to_string(getpid()));
  fs::remove_all(work);
  auto state = create_app_state(work);
  if (!state) fail(state.error());
  auto id = add_farm(**state, "Bench");
  if (!id) fail(id.error());
  auto farms = list_farms(**state);
  if (!farms || farms->empty()) fail("the new farm is not listed");
  const fs::path farm = work / farms->back().file;
  fs::copy_file(source, farm, fs::copy_options::overwrite_existing);
  if (auto r = open_farm(**state, *id); !r) fail(r.error());  // also makes the day's backup

  const fs::path dest = work / "shell-backup.db";
  std::vector<double> ours, bare, checked, restore, shell_restore;
  for (int i = 0; i < rounds; ++i) {
    ours.push_back(command(**state, "backup_now"));
    fs::remove(dest);
    bare.push_back(shell("sqlite3 " + quoted(farm) + " \".backup " + quoted(dest) + "\""));
    fs::remove(dest);
    checked.push_back(shell("sqlite3 " + quoted(farm) + " \".backup " + quoted(dest) + "\"") +
                      shell("sqlite3 " + quoted(dest) + " 'PRAGMA integrity_check'"));

    auto listed = list_backups(**state);
    if (!listed || listed->empty()) fail("no backup listed");
    restore.push_back(command(**state, "restore_backup", {{"path", listed->front().path}}));
    // The shell's restore of the same kind of file: its check, then the copy into the farm.
    fs::path scratch = work / "shell-restore.db";
    fs::copy_file(farm, scratch, fs::copy_options::overwrite_existing);
    shell_restore.push_back(shell("sqlite3 " + quoted(dest) + " 'PRAGMA integrity_check'") +
                            shell("sqlite3 " + quoted(scratch) + " \".restore " + quoted(dest) + "\""));
    fs::remove(scratch);
  }

  std::printf("backup and restore on %s (%.1f MB), medians of %d rounds\n", source.filename().c_str(),
              fs::file_size(farm) / 1048576.0, rounds);
  const double b = median(ours), s = median(bare), c = median(checked), r = median(restore), sr = median(shell_restore);
  std::printf("backup_now (copy, check, rename, retention)    %7.3f s\n", b);
  std::printf("sqlite3 .backup                                %7.3f s   backup_now / .backup = %.2f\n", s, b / s);
  std::printf("sqlite3 .backup + PRAGMA integrity_check       %7.3f s   backup_now / (.backup + check) = %.2f\n", c,
              b / c);
  std::printf("restore_backup (check, before-restore backup, copy, reopen) %7.3f s\n", r);
  std::printf("sqlite3 check + .restore                       %7.3f s   restore_backup / (check + .restore) = %.2f\n",
              sr, r / sr);
  fs::remove_all(work);
  return 0;
}
