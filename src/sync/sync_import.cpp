#include "sync/sync_import.h"

#include <cassert>
#include <optional>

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
  auto st = sql.bind("SELECT value FROM settings WHERE key = ?", {&key, 1});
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

// The merge and its audit row, inside the caller's transaction; on failure the
// caller rolls back. With `quiet_first`, the rows that are not farm records may
// be written before `before_change` runs (see WriteGate).
Result<void> merge_in_transaction(sqlite3* db, const CompactDocument& doc, bool adopt, const std::string& farm_id,
                                  SyncSummary& summary, const BeforeChange& before_change, bool quiet_first) {
  if (auto r = exec_script(db, "PRAGMA defer_foreign_keys = ON;"); !r) return r;
  // The lock row comes before any write of the merge; `before_change` sees the farm as it was.
  WriteGate gate([&] { return exec_script(db, "DELETE FROM sync_lock; INSERT INTO sync_lock VALUES (1);"); },
                 before_change, quiet_first);
  if (auto r = merge_sync_document(db, doc, adopt, farm_id, summary, gate); !r) return r;
  if (auto r = exec_script(db, "DELETE FROM sync_lock;"); !r) return r;
  StmtCache sql(db);
  SqlValue details = summary.audit_details();
  auto audit = sql.run("INSERT INTO audit_log (action, entity, details) VALUES ('sync', 'farm', ?)", {&details, 1});
  if (!audit) return std::unexpected(audit.error());
  return {};
}

}  // namespace

Result<SyncSummary> apply_sync_document(sqlite3* db, const json& doc, bool force) {
  auto compact = read_compact_document(doc.dump(), DocumentPart::merge, {});
  if (!compact) return err_text(kNotSyncFile);
  return apply_sync_document(db, *compact, force);
}

Result<SyncPlan> check_sync_document(sqlite3* db, const CompactDocument& doc, bool force) {
  auto local_schema = query_int(db, "SELECT version FROM schema_version");
  if (!local_schema) return std::unexpected(local_schema.error());
  std::int64_t file_schema = whole_or_zero(doc.member("schema"));
  if (file_schema > *local_schema) return err_text(kUpdateApp);
  if (file_schema < *local_schema) return err_text(kUpdateOther);

  const json* farm_id_value = doc.member("farmId");
  if (!farm_id_value || !farm_id_value->is_string()) return err_text(kNotSyncFile);
  const std::string& farm_id = farm_id_value->get_ref<const std::string&>();
  auto local_id = local_farm_id(db);
  if (!local_id) return std::unexpected(local_id.error());
  auto animals = query_int(db, "SELECT COUNT(*) FROM animals");
  if (!animals) return std::unexpected(animals.error());

  bool same = *local_id && **local_id == farm_id;
  if (*animals != 0 && *local_id && !same && !force) return err_text(kOtherFarm);
  return SyncPlan{*animals == 0 && !same, farm_id};
}

Result<SyncSummary> apply_sync_document(sqlite3* db, const CompactDocument& doc, bool force,
                                        const BeforeChange& before_change) {
  auto plan = check_sync_document(db, doc, force);
  if (!plan) return std::unexpected(plan.error());
  const bool adopt = plan->adopt;
  const std::string& farm_id = plan->farm_id;

  SyncSummary summary;
  assert(sqlite3_get_autocommit(db));  // invariant 1: nothing was begun, so nothing was written
  TempStoreInMemory journals(db);      // outlives the transactions below
  const Deadline deadline = deadline_of(Work::merge);
  // A merge that wrote rows that are not farm records before its first record
  // runs again, its backup taken before any write.
  for (bool quiet_first : {true, false}) {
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
      done = bound.explained(merge_in_transaction(db, doc, adopt, farm_id, summary, before_change, quiet_first));
    }
    // The merge neither commits nor rolls back (a failure may: SQLite ends some itself).
    assert(!done || !sqlite3_get_autocommit(db));
    if (done) done = tx->commit();  // a refused COMMIT is rolled back before it returns
    tx.reset();                     // any other failure: ROLLBACK here
    assert(sqlite3_get_autocommit(db));  // invariant 2
    if (!done && done.error() == kBackupFirst && quiet_first) continue;
    if (!done) {
      // A lock row left from before this import would freeze every later mtime.
      (void)exec_script(db, "DELETE FROM sync_lock");
      return std::unexpected(done.error());
    }
    break;
  }
  assert(query_int(db, "SELECT COUNT(*) FROM sync_lock").value_or(-1) == 0);  // invariant 3
  return summary;
}

}  // namespace harvel
