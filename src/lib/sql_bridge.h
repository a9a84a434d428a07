// The SQL bridge: runs the front end's statements unchanged on the open farm's
// connection, mapping values between JSON and SQL and resolving batch references.
//
// Invariants:
//  1. Every command holds the `db` lock for its whole step and releases it before replying.
//  2. No path out of a batch leaves a transaction open: each ends in COMMIT or ROLLBACK.
//  3. A failed statement or batch leaves the database as it was before the command.
//  4. The front end's statements never control transactions, attach or detach a database,
//     make a temporary table, view, index or trigger, VACUUM, or call fts3_tokenizer():
//     each is refused with SQLite's "not authorized" before it runs.
//  5. They run only the pragmas of kBridgePragmas, in the forms listed there; any other
//     pragma (a table-valued pragma_* function too) is refused with kPragmaRefused.
//  6. Each command runs under one TimeBound (Work::statement), a batch's statements all
//     under the same one: a statement that passes it is interrupted, and the command
//     answers kTooLong with the farm as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "lib/command.h"
#include "lib/sql_values.h"

namespace harvel {

inline constexpr const char* kNotAuthorized = "not authorized";

// The refusal of a statement that answers rows, given to db_execute.
inline constexpr const char* kExecuteReturnedRows = "Execute returned results - did you mean to call query?";

// The refusal of a statement that writes, given to db_select: a select only reads.
inline constexpr const char* kSelectWrites = "Select may not change data - did you mean to call execute?";

// The refusal of every pragma outside kBridgePragmas, followed by its name in lower case.
inline constexpr const char* kPragmaRefused = "pragma not allowed: ";

// The pragmas the front end runs through the bridge: the schema and key inspections of
// its data and sync code, the deferral of key checks to a batch's commit, and reading
// the two connection settings its triggers rely on. Any other could loosen how safely
// the shared connection keeps the farm, or reach past it (process-wide heap limits,
// folders, the file's size). The browser engine allows the same list.
struct BridgePragma {
  const char* name;
  bool takes_value;  // false: read only, `PRAGMA name` alone
};
inline constexpr BridgePragma kBridgePragmas[] = {
    {"table_info", true},      {"foreign_key_list", true}, {"foreign_key_check", true}, {"integrity_check", true},
    {"defer_foreign_keys", true}, {"foreign_keys", false},  {"recursive_triggers", false},
};

// Opens (creating when missing) a farm database with the farm pragmas: WAL,
// synchronous FULL, foreign keys on, a 5000 ms busy timeout; and the engine's limits
// and bounded functions of sql_functions.h, so that no one call outlasts the time bound.
Result<DbHandle> open_farm_db(const std::filesystem::path& path);

// Runs one changing statement. Fails without running anything on a bad text or
// parameter count, or on a change that answers rows (RETURNING); a query that
// answers rows fails after its first step. `rows_affected` counts the rows this
// statement inserted, updated or deleted: 0 for one that changed none.
Result<ExecResult> exec_statement(sqlite3* db, std::string_view sql, const nlohmann::json& params);

// Runs one query and gives its rows as the compact JSON text of an array of
// objects keyed by column name, written straight from the statement. A statement
// that may write is refused with kSelectWrites before it runs.
Result<std::string> select_rows_text(sqlite3* db, std::string_view sql, const nlohmann::json& params);

// The same rows as a JSON value, for the host's own small reads.
Result<nlohmann::json> select_rows(sqlite3* db, std::string_view sql, const nlohmann::json& params);

// Replaces `{"$ref": k}` by the `lastInsertId` of earlier result k, or null.
nlohmann::json resolve_batch_refs(const nlohmann::json& params, const std::vector<ExecResult>& done);

// Runs the statements in one deferred transaction, all or nothing.
Result<std::vector<ExecResult>> run_batch(sqlite3* db, const std::vector<Stmt>& stmts);

// `expected`: the farm a write was started for; another farm open refuses it with FARM_CHANGED.
Result<ExecResult> db_execute(AppState& state, std::string_view sql, const nlohmann::json& params,
                              std::optional<std::uint32_t> expected = std::nullopt);
Result<std::string> db_select(AppState& state, std::string_view sql, const nlohmann::json& params);
Result<std::vector<ExecResult>> db_batch(AppState& state, const std::vector<Stmt>& stmts,
                                        std::optional<std::uint32_t> expected = std::nullopt);

std::span<const Command> sql_bridge_commands();

}  // namespace harvel
