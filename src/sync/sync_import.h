// Applying a checked sync document to the open farm: schema and identity
// checks, then the merge and its audit row in one transaction.
//
// Invariants:
//  1. The checks run before the transaction and write nothing.
//  2. All or nothing: any failure after BEGIN, a refused COMMIT included, is
//     rolled back explicitly, leaving the farm exactly as before.
//  3. `sync_lock` is empty when this returns, whatever the outcome.
//  4. `before_change` runs before any write of an import that changes a farm
//     record, whichever of its writes (the merge's, its lock row's, its audit
//     row's, through a trigger of the farm's) changes it; an import whose
//     writes change only rows that are not farm records (audit rows, sync
//     bookkeeping), or nothing, runs it never. What a write changes is known
//     once it ran: an import is tried without it first, and one that changed a
//     record is rolled back and run again with it before its first write.
//  5. The summary counts the records the merge changed and those that the
//     import's own rows changed through a trigger.
//  6. The merge ends within kMergeTimeLimit, else it is rolled back and gives kTooLong.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "lib/errors.h"
#include "sync/compact_document.h"
#include "sync/sync_summary.h"

namespace harvel {

// What an import will do once its checks pass.
struct SyncPlan {
  bool adopt = false;    // an empty farm takes the file's identity and settings
  std::string farm_id;   // the file's
};

// The checks of an import that read the farm but write nothing: schema, the
// file's identity and the farm's. "UPDATE_APP", "UPDATE_OTHER",
// "NOT_SYNC_FILE", "OTHER_FARM" or a database error text.
Result<SyncPlan> check_sync_document(sqlite3* db, const CompactDocument& document, bool force);

// Run inside the import's transaction just before its first write, while the
// farm is as it was; its error ends the import, rolled back.
using BeforeChange = std::function<Result<void>()>;

// The summary of the merge, or "UPDATE_APP", "UPDATE_OTHER", "NOT_SYNC_FILE",
// "OTHER_FARM" or a database error text. `before_change` runs only when the
// merge changes a farm record.
Result<SyncSummary> apply_sync_document(sqlite3* db, const CompactDocument& document, bool force,
                                        const BeforeChange& before_change = {});
// The same for a document held as a tree.
Result<SyncSummary> apply_sync_document(sqlite3* db, const nlohmann::json& document, bool force);

}  // namespace harvel
