#include "lib/sql_bridge.h"

#include <cassert>
#include <cctype>
#include <map>
#include <string>

#include "lib/args.h"
#include "lib/expected_farm.h"
#include "lib/sql_functions.h"
#include "lib/time_bound.h"
#include "lib/utf8.h"

namespace harvel {
namespace {

// VACUUM (INTO a file too) has no authorizer action: it is known by its first word.
bool is_vacuum(std::string_view sql) {
  std::string_view text = skip_space_and_comments(sql);
  if (text.size() < 6) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != "VACUUM"[i]) return false;
  return text.size() == 6 || !(std::isalnum(static_cast<unsigned char>(text[6])) || text[6] == '_' ||
                               static_cast<unsigned char>(text[6]) >= 0x80);
}

// Prepares the one statement of `sql` and binds `params` to it.
Result<StmtHandle> prepare_bound(sqlite3* db, std::string_view sql, const nlohmann::json& params) {
  auto values = json_to_sql_values(params);
  std::string_view tail;
  auto st = prepare(db, sql, &tail);
  if (!st) return st;
  if (*st && is_vacuum(sql)) return err_text(kNotAuthorized);
  if (!only_space_and_comments(tail)) return err_text("Multiple statements provided");
  auto needed = static_cast<std::size_t>(*st ? sqlite3_bind_parameter_count(st->get()) : 0);
  if (values.size() != needed) {
    std::size_t got = values.size() < needed ? values.size() : needed + 1;
    return err_text("Wrong number of parameters passed to query. Got " + std::to_string(got) + ", needed " +
                    std::to_string(needed));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (bind_value(st->get(), static_cast<int>(i + 1), values[i]) != SQLITE_OK)
      return err_text(sqlite_message(db));
  }
  return st;
}

// Runs `fn` on the open farm's connection under its lock (invariant 1), when the
// expected farm (if any) is the open one; no transaction is open before or after
// it (invariant 2).
template <class Fn>
auto with_db(AppState& state, std::optional<std::uint32_t> expected, Fn&& fn)
    -> decltype(fn(static_cast<sqlite3*>(nullptr))) {
  auto lock = lock_expected_db(state, expected);
  if (!lock) return std::unexpected(lock.error());
  sqlite3* db = (*lock)->get();
  assert(sqlite3_get_autocommit(db));
  auto out = fn(db);
  assert(sqlite3_get_autocommit(db));
  return out;
}

Reply cmd_db_execute(AppState& state, const Request& req) {
  Args args(req);
  auto sql = args.text("sql");
  if (!sql) return Reply::error(sql.error());
  auto params = args.array("params");
  if (!params) return Reply::error(params.error());
  auto expected = expected_farm(req);
  if (!expected) return Reply::error(expected.error());
  return to_reply(db_execute(state, *sql, *params, *expected));
}

Reply cmd_db_select(AppState& state, const Request& req) {
  Args args(req);
  auto sql = args.text("sql");
  if (!sql) return Reply::error(sql.error());
  auto params = args.array("params");
  if (!params) return Reply::error(params.error());
  auto rows = db_select(state, *sql, *params);
  if (!rows) return Reply::error(rows.error());
  return Reply::json_text(std::move(*rows));
}

Reply cmd_db_batch(AppState& state, const Request& req) {
  auto stmts = Args(req).statements("stmts");
  if (!stmts) return Reply::error(stmts.error());
  auto expected = expected_farm(req);
  if (!expected) return Reply::error(expected.error());
  return to_reply(db_batch(state, *stmts, *expected));
}

constexpr Command kCommands[] = {
    {"db_execute", cmd_db_execute},
    {"db_select", cmd_db_select},
    {"db_batch", cmd_db_batch},
};

}  // namespace

Result<DbHandle> open_farm_db(const std::filesystem::path& path) {
  auto db = open_db(path.string(),
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!db) return db;
  // A page cache of 64 MiB instead of SQLite's 2 MiB: a large farm is near
  // 100 MB, and an import's inserts into its uid indexes land on pages all
  // over the file, read back again and again from a small cache.
  auto pragmas = exec_script(db->get(),
                             "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                             "PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000; PRAGMA cache_size=-65536;");
  if (!pragmas) return std::unexpected(pragmas.error());
  if (auto bounded = bound_function_costs(db->get()); !bounded) return std::unexpected(bounded.error());
  return db;
}

Result<ExecResult> exec_statement(sqlite3* db, std::string_view sql, const nlohmann::json& params) {
  auto st = prepare_bound(db, sql, params);
  if (!st) return std::unexpected(st.error());
  // A change that answers rows (RETURNING) has made its change by its first row:
  // refused before it runs, it leaves nothing behind its error.
  if (*st && sqlite3_column_count(st->get()) > 0 && !sqlite3_stmt_readonly(st->get())) return err_text(kExecuteReturnedRows);
  // The connection's change count is only set by a statement that inserts, updates or
  // deletes: one that changed nothing would report an earlier statement's count.
  const sqlite3_int64 total_before = sqlite3_total_changes64(db);
  if (*st) {
    int rc = sqlite3_step(st->get());
    if (rc == SQLITE_ROW) {
      sqlite3_reset(st->get());
      return err_text(kExecuteReturnedRows);
    }
    if (rc != SQLITE_DONE) {
      std::string message = sqlite_message(db);
      sqlite3_reset(st->get());
      return err_text(std::move(message));
    }
    if (sqlite3_reset(st->get()) != SQLITE_OK) return err_text(sqlite_message(db));
  }
  const sqlite3_int64 changed = sqlite3_total_changes64(db) == total_before ? 0 : sqlite3_changes64(db);
  return ExecResult{static_cast<std::uint64_t>(changed), sqlite3_last_insert_rowid(db)};
}

Result<std::string> select_rows_text(sqlite3* db, std::string_view sql, const nlohmann::json& params) {
  auto st = prepare_bound(db, sql, params);
  if (!st) return std::unexpected(st.error());
  if (!*st) return std::string("[]");
  sqlite3_stmt* s = st->get();
  if (!sqlite3_stmt_readonly(s)) return err_text(kSelectWrites);
  // Members in byte order of their names; a later column of the same name wins.
  std::map<std::string, int> last;
  for (int c = 0; c < sqlite3_column_count(s); ++c) last[utf8_lossy(sqlite3_column_name(s, c))] = c;
  std::vector<std::pair<std::string, int>> members;  // `"name":` and its column
  for (const auto& [name, col] : last) {
    std::string key;
    append_json_string(key, name);
    members.emplace_back(key + ':', col);
  }
  std::string out;
  // Most replies are small; a large one grows by doubling from here, in the
  // heap that keep_large_buffers keeps mapped.
  out.reserve(16 << 10);
  out += '[';
  for (bool first_row = true;; first_row = false) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return err_text(sqlite_message(db));
    if (!first_row) out += ',';
    out += '{';
    for (std::size_t m = 0; m < members.size(); ++m) {
      if (m) out += ',';
      out += members[m].first;
      append_column_json(out, s, members[m].second);
    }
    out += '}';
  }
  out += ']';
  return out;
}

Result<nlohmann::json> select_rows(sqlite3* db, std::string_view sql, const nlohmann::json& params) {
  auto text = select_rows_text(db, sql, params);
  if (!text) return std::unexpected(text.error());
  return nlohmann::json::parse(*text);
}

nlohmann::json resolve_batch_refs(const nlohmann::json& params, const std::vector<ExecResult>& done) {
  if (!params.is_array()) return params;
  nlohmann::json out = nlohmann::json::array();
  for (const auto& p : params) {
    auto ref = p.is_object() ? p.find("$ref") : p.end();
    if (p.is_object() && ref != p.end() && ref->is_number_unsigned()) {
      auto k = ref->get<std::uint64_t>();
      out.push_back(k < done.size() ? nlohmann::json(done[k].last_insert_id) : nlohmann::json(nullptr));
    } else {
      out.push_back(p);
    }
  }
  return out;
}

namespace {

// True when the bridge may run pragma `name`, given a value (`value` set) or not.
bool pragma_allowed(const char* name, const char* value) {
  if (!name) return false;
  for (const auto& p : kBridgePragmas)
    if (sqlite3_stricmp(name, p.name) == 0) return p.takes_value || !value;
  return false;
}

// Holds the refusal on the connection while the bridge prepares and runs its statements,
// and words what it refused: SQLite's own texts vary with the action and carry the
// statement and an offset, which the browser engine cannot give.
struct BridgeAuthorizer {
  sqlite3* db;
  std::string refusal;

  explicit BridgeAuthorizer(sqlite3* d) : db(d) { sqlite3_set_authorizer(db, refuse_escapes, this); }
  ~BridgeAuthorizer() { sqlite3_set_authorizer(db, nullptr, nullptr); }
  BridgeAuthorizer(const BridgeAuthorizer&) = delete;
  BridgeAuthorizer& operator=(const BridgeAuthorizer&) = delete;

  // `r`, its failure worded as the refusal when a refused action caused it.
  template <class T>
  Result<T> explained(Result<T> r) const {
    if (!r && !refusal.empty()) return err_text(refusal);
    return r;
  }

  // The bridge's statements may not end or nest a transaction (inside a batch that would
  // commit part of it; outside, it would leave one open on the shared connection for the
  // next backup to meet), attach another database file, hand fts3_tokenizer() a pointer
  // (or read one from it), nor run a pragma the front end does not use. A table-valued
  // pragma function comes here too, as the pragma it runs. Nor may they make temporary
  // tables, views or triggers: one named as a farm table would take the host's own reads
  // and writes of it (an export, an import) on this connection, and a temporary trigger
  // fires on the farm's tables.
  static int refuse_escapes(void* self, int action, const char* arg1, const char* arg2, const char* schema,
                            const char*) noexcept {
    auto* guard = static_cast<BridgeAuthorizer*>(self);
    switch (action) {
      case SQLITE_TRANSACTION:
      case SQLITE_SAVEPOINT:
      case SQLITE_ATTACH:
      case SQLITE_DETACH:
      case SQLITE_CREATE_TEMP_TABLE:
      case SQLITE_CREATE_TEMP_VIEW:
      case SQLITE_CREATE_TEMP_TRIGGER:
      case SQLITE_CREATE_TEMP_INDEX:
        return SQLITE_DENY;
      case SQLITE_CREATE_TABLE:  // "temp.name" comes as a creation in the schema "temp"
      case SQLITE_CREATE_VIEW:
      case SQLITE_CREATE_TRIGGER:
      case SQLITE_CREATE_INDEX:
        return schema && sqlite3_stricmp(schema, "temp") == 0 ? SQLITE_DENY : SQLITE_OK;
      case SQLITE_FUNCTION:
        return arg2 && sqlite3_stricmp(arg2, "fts3_tokenizer") == 0 ? guard->deny(kNotAuthorized, "") : SQLITE_OK;
      case SQLITE_PRAGMA:
        return pragma_allowed(arg1, arg2) ? SQLITE_OK : guard->deny(kPragmaRefused, arg1 ? arg1 : "");
      default:
        return SQLITE_OK;
    }
  }

  // Notes the refusal's words, `text` and `name` in lower case; should that fail for
  // want of memory, SQLite's own text stands. No exception may cross SQLite's frames.
  int deny(const char* text, const char* name) noexcept {
    try {
      refusal = text;
      for (const char* c = name; *c; ++c) refusal += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    } catch (...) {
      refusal.clear();
    }
    return SQLITE_DENY;
  }
};

}  // namespace

Result<std::vector<ExecResult>> run_batch(sqlite3* db, const std::vector<Stmt>& stmts) {
  auto tx = Transaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  std::vector<ExecResult> done;
  done.reserve(stmts.size());
  {
    BridgeAuthorizer guard(db);
    // One bound for the whole batch, as for one statement: the command answers by it.
    TimeBound bound(db, Work::statement);
    for (const auto& stmt : stmts) {
      if (bound.passed()) return err_text(kTooLong);
      auto r = bound.explained(guard.explained(exec_statement(db, stmt.sql, resolve_batch_refs(stmt.params, done))));
      if (!r) return std::unexpected(r.error());  // the transaction guard rolls back
      done.push_back(*r);
    }
  }
  if (auto c = tx->commit(); !c) return std::unexpected(c.error());
  return done;
}

Result<ExecResult> db_execute(AppState& state, std::string_view sql, const nlohmann::json& params,
                              std::optional<std::uint32_t> expected) {
  return with_db(state, expected, [&](sqlite3* db) {
    BridgeAuthorizer guard(db);
    TimeBound bound(db, Work::statement);
    return bound.explained(guard.explained(exec_statement(db, sql, params)));
  });
}

Result<std::string> db_select(AppState& state, std::string_view sql, const nlohmann::json& params) {
  return with_db(state, std::nullopt, [&](sqlite3* db) {
    BridgeAuthorizer guard(db);
    TimeBound bound(db, Work::statement);
    return bound.explained(guard.explained(select_rows_text(db, sql, params)));
  });
}

Result<std::vector<ExecResult>> db_batch(AppState& state, const std::vector<Stmt>& stmts,
                                        std::optional<std::uint32_t> expected) {
  return with_db(state, expected, [&](sqlite3* db) { return run_batch(db, stmts); });
}

std::span<const Command> sql_bridge_commands() { return kCommands; }

}  // namespace harvel
