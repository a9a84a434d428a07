#include "sync/sync_import.h"

#include <cassert>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "lib/time_bound.h"
#include "sync/merge.h"
#include "sync/stmt_cache.h"
#include "sync/sync_reader.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

using nlohmann::json;

std::string member_text(const CompactDocument& doc, const char* key) {
  const json* value = doc.member(key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The farm's `syncFarmId` as text, none when it has none.
Result<std::optional<std::string>> local_farm_id(sqlite3* db) {
  StmtCache sql(db);
  SqlValue key = std::string("syncFarmId");
  auto st = sql.bind("SELECT value FROM main.settings WHERE key = ?", {&key, 1});
  if (!st) return std::unexpected(st.error());
  auto row = sql.step(*st);
  if (!row) return std::unexpected(row.error());
  if (!*row || sqlite3_column_type(*st, 0) == SQLITE_NULL) return std::optional<std::string>{};
  return std::optional<std::string>(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0)));
}

// Keeps the connection's statement journals in memory while it lives, then
// restores the previous setting. A merge runs hundreds of thousands of small
// statements in one transaction; once one of them outgrows the in-memory
// journal, every later statement of the transaction journals through a
// temporary file. Set it outside any transaction: SQLite refuses it inside.
class TempStoreInMemory {
 public:
  explicit TempStoreInMemory(sqlite3* db) : db_(db) {
    auto was = query_int(db, "PRAGMA temp_store");
    if (was && *was != 2 && exec_script(db, "PRAGMA temp_store = MEMORY")) previous_ = *was;
  }
  TempStoreInMemory(const TempStoreInMemory&) = delete;
  TempStoreInMemory& operator=(const TempStoreInMemory&) = delete;
  ~TempStoreInMemory() {
    if (previous_) (void)exec_script(db_, ("PRAGMA temp_store = " + std::to_string(*previous_)).c_str());
  }

 private:
  sqlite3* db_;
  std::optional<std::int64_t> previous_;
};

// The merge, its lock and its audit row, inside the caller's transaction; on
// failure the caller rolls back. Every write passes `gate` (see WriteGate),
// made with `trial` and `before_change`.
Result<void> merge_in_transaction(sqlite3* db, const CompactDocument& doc, bool adopt, const std::string& farm_id,
                                  SyncSummary& summary, const BeforeChange& before_change, bool trial) {
  if (auto r = exec_script(db, "PRAGMA defer_foreign_keys = ON;"); !r) return r;
  WriteGate gate(before_change, trial);
  StmtCache sql(db, &gate);
  // The import's own rows are no record, but a trigger of the farm's may change
  // records from them: those count, each row once (a trigger's own change of its mtime included).
  std::set<std::pair<std::string, std::int64_t>> seen;
  auto own_rows = [&](std::initializer_list<const char*> statements, std::span<const SqlValue> params = {}) -> Result<void> {
    sql.on_record([&](int op, std::string_view table, std::int64_t rowid) {
      if (seen.emplace(table, rowid).second)
        add_count(op == SQLITE_INSERT ? summary.added : op == SQLITE_DELETE ? summary.deleted : summary.updated, 1);
    });
    Result<void> done;
    for (const char* text : statements)
      if (auto r = sql.run(text, params); !r) {
        done = std::unexpected(r.error());
        break;
      }
    sql.on_record({});
    return done;
  };
  // Named in `main`: a temporary table or view of the same name would take the rows instead.
  // The lock row comes before any write of the merge, so that the rows keep the file's times.
  if (auto r = own_rows({"DELETE FROM main.sync_lock", "INSERT INTO main.sync_lock VALUES (1)"}); !r) return r;
  if (auto r = merge_sync_document(db, doc, adopt, farm_id, summary, gate); !r) return r;
  if (auto r = own_rows({"DELETE FROM main.sync_lock"}); !r) return r;
  SqlValue details = summary.audit_details();
  return own_rows({"INSERT INTO main.audit_log (action, entity, details) VALUES ('sync', 'farm', ?)"}, {&details, 1});
}

}  // namespace

Result<SyncSummary> apply_sync_document(sqlite3* db, const json& doc, bool force) {
  auto compact = read_compact_document(doc.dump(), DocumentPart::merge, {});
  if (!compact) return err_text(kNotSyncFile);
  return apply_sync_document(db, *compact, force);
}

Result<SyncPlan> check_sync_document(sqlite3* db, const CompactDocument& doc, bool force) {
  auto local_schema = query_int(db, "SELECT version FROM main.schema_version");
  if (!local_schema) return std::unexpected(local_schema.error());
  std::int64_t file_schema = whole_or_zero(doc.member("schema"));
  if (file_schema > *local_schema) return err_text(kUpdateApp);
  if (file_schema < *local_schema) return err_text(kUpdateOther);

  const json* farm_id_value = doc.member("farmId");
  if (!farm_id_value || !farm_id_value->is_string() || !is_farm_identity(farm_id_value->get_ref<const std::string&>()))
    return err_text(kNotSyncFile);
  const std::string& farm_id = farm_id_value->get_ref<const std::string&>();
  auto local_id = local_farm_id(db);
  if (!local_id) return std::unexpected(local_id.error());
  auto animals = query_int(db, "SELECT COUNT(*) FROM main.animals");
  if (!animals) return std::unexpected(animals.error());

  bool same = *local_id && **local_id == farm_id;
  if (*animals != 0 && *local_id && !same && !force) return err_text(kOtherFarm);
  return SyncPlan{*animals == 0 && !same, farm_id};
}

Result<SyncSummary> apply_sync_document(sqlite3* db, const CompactDocument& doc, bool force,
                                        const BeforeChange& before_change) {
  const Deadline deadline = deadline_of(Work::merge);
  Result<SyncPlan> plan;
  {
    TimeBound bound(db, deadline);
    plan = bound.explained(check_sync_document(db, doc, force));
  }
  if (!plan) return std::unexpected(plan.error());
  const bool adopt = plan->adopt;
  const std::string& farm_id = plan->farm_id;

  SyncSummary summary;
  assert(sqlite3_get_autocommit(db));  // invariant 1: nothing was begun, so nothing was written
  TempStoreInMemory journals(db);      // outlives the transactions below
  // A trial run that changed a farm record runs again, its backup taken before any write.
  for (bool trial : {true, false}) {
    summary = SyncSummary();
    summary.farm_name = member_text(doc, "farmName");
    summary.device = member_text(doc, "device");
    summary.exported_at = member_text(doc, "exportedAt");
    std::optional<Transaction> tx;
    {
      auto begun = Transaction::begin(db);
      if (!begun) return std::unexpected(begun.error());
      tx.emplace(std::move(*begun));
    }
    Result<void> done;
    {
      // Past its bound the merge stops, and is rolled back below unbounded.
      TimeBound bound(db, deadline);
      done = bound.explained(merge_in_transaction(db, doc, adopt, farm_id, summary, before_change, trial));
      // A row the farm's rules refuse came in the file: the engine's words are no reason for the farmer.
      if (!done && done.error() != kBackupFirst && !bound.reached() &&
          ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_CONSTRAINT || done.error().find(" constraint failed") != std::string::npos))
        done = err_text(kNotSyncFile);
    }
    // The merge neither commits nor rolls back (a failure may: SQLite ends some itself).
    assert(!done || !sqlite3_get_autocommit(db));
    if (done) done = tx->commit();  // a refused COMMIT is rolled back before it returns
    tx.reset();                     // any other failure: ROLLBACK here
    assert(sqlite3_get_autocommit(db));  // invariant 2
    if (!done && done.error() == kBackupFirst && trial) continue;
    if (!done) {
      // A lock row left from before this import would freeze every later mtime. Bounded
      // on its own (the merge's bound may be spent): a trigger of the farm's may be endless.
      TimeBound bound(db, Work::statement);
      (void)exec_script(db, "DELETE FROM main.sync_lock");
      return std::unexpected(done.error());
    }
    break;
  }
  assert(query_int(db, "SELECT COUNT(*) FROM main.sync_lock").value_or(-1) == 0);  // invariant 3
  return summary;
}

}  // namespace harvel
