// Times the costliest single calls a page can make through db_select, on the farm
// connection as the program opens it, beside the same calls on a connection with
// the engine's own limits and functions (how the bridge ran them before it bounded
// them). The statement's bound is the real one. Each call runs in a child process,
// stopped after a cap; one stopped says so.
//
// Usage: bench_sql_calls [cap seconds, default 120]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench_support.h"
#include "lib/sql_bridge.h"
#include "lib/sqlite.h"
#include "lib/time_bound.h"

using namespace harvel;

namespace {

struct Call {
  const char* name;
  std::string sql;
};

// A text of `n` 'a', made by the engine.
std::string as(std::size_t n) { return "printf('%.*c', " + std::to_string(n) + ", 'a')"; }

const std::vector<Call>& calls() {
  static const std::vector<Call> list = {
      {"LIKE, 49 KB pattern over 2 MB", "SELECT " + as(2'000'000) + " LIKE '%' || " + as(49'000) + " || 'b' AS r"},
      {"LIKE, 60 B pattern over 4 MB", "SELECT v LIKE '%' || " + as(58) + " || 'b' AS r FROM t"},
      {"LIKE, 1,990 B pattern over 125 KB", "SELECT " + as(125'000) + " LIKE '%' || " + as(1'988) + " || 'b' AS r"},
      {"GLOB, 49 KB pattern over 2 MB", "SELECT " + as(2'000'000) + " GLOB '*' || " + as(49'000) + " || 'b' AS r"},
      {"GLOB, 60 B pattern over 4 MB", "SELECT v GLOB '*' || " + as(58) + " || 'b' AS r FROM t"},
      {"instr, 25 MB needle in 50 MB", "SELECT instr(" + as(50'000'000) + ", " + as(25'000'000) + " || 'b') AS r"},
      {"instr, 2 MB needle in 4 MB", "SELECT instr(v, " + as(2'000'000) + " || 'b') AS r FROM t"},
      {"replace, 2 MB pattern in 4 MB", "SELECT length(replace(v, " + as(2'000'000) + " || 'b', 'x')) AS r FROM t"},
      {"trim of 4 MB by 40,000 characters",
       "SELECT length(trim(v, (WITH RECURSIVE n(i) AS (SELECT 256 UNION ALL SELECT i + 1 FROM n WHERE i < 40256) "
       "SELECT group_concat(char(i), '') FROM n) || 'a')) AS r FROM t"},
      {"printf of 1 GB", "SELECT length(" + as(1'000'000'000) + ") AS r"},
      {"printf, 40 x %.*c of 2 G", [] {
         std::string format, args;
         for (int i = 0; i < 40; ++i) format += "%.*c", args += ", 2000000000, 'a'";
         return "SELECT length(printf('" + format + "'" + args + ")) AS r";
       }()},
      {"group_concat of 300 x 4 MB",
       "SELECT length(group_concat(v)) AS r FROM t, (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
       "WHERE i < 300) SELECT i FROM n)"},
      {"zeroblob of 1 GB", "SELECT length(zeroblob(1000000000)) AS r"},
  };
  return list;
}

// The call `c` on a farm connection opened as the program does (`bounded`), or
// with the engine's own limits and functions, through db_select.
std::string run_call(const Call& c, bool bounded) {
  char made[] = "/tmp/bench-sql-XXXXXX";
  if (!::mkdtemp(made)) return "no folder";
  const std::filesystem::path dir = made;
  struct Removed {
    std::filesystem::path p;
    ~Removed() { std::filesystem::remove_all(p); }
  } removed{dir};
  auto state = create_app_state(dir);
  if (!state) return "no state: " + state.error();
  auto db = bounded ? open_farm_db(dir / "farm.db")
                    : open_db((dir / "farm.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  if (!db) return "no farm: " + db.error();
  if (!bounded) (void)exec_script(db->get(), "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
  if (auto made = exec_script(db->get(), ("CREATE TABLE t (v); INSERT INTO t VALUES (" + as(4'000'000) + ")").c_str());
      !made)
    return "no table: " + made.error();
  **(*state)->db.lock() = std::move(*db);
  **(*state)->current_farm.lock() = Farm{1, "Ferme", "farm.db"};
  auto t0 = bench::Clock::now();
  auto rows = db_select(**state, c.sql, nlohmann::json::array());
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", bench::seconds_since(t0));
  std::string answer = rows ? *rows : "error: " + rows.error();
  return std::string(seconds) + "  " + answer.substr(0, 60);
}

// `run_call` in a child process stopped after `cap` seconds.
std::string in_capped_child(const Call& c, bool bounded, unsigned cap) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(cap);
    std::string out = run_call(c, bounded);
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "> " + std::to_string(cap) + " s  (no answer: stopped)";
  if (!WIFEXITED(status)) return "ended abnormally";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned cap = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 120;
  std::printf("one call through db_select, statement bound %lld s, each capped at %u s\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kStatementTimeLimit).count()), cap);
  for (const auto& c : calls()) {
    std::printf("%-36s  engine's own: %s\n", c.name, in_capped_child(c, false, cap).c_str());
    std::printf("%-36s  farm's:       %s\n", "", in_capped_child(c, true, cap).c_str());
    std::fflush(stdout);
  }
  return 0;
}
