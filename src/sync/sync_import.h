// Applying a checked sync document to the open farm: schema and identity
// checks, then the merge and its audit row in one transaction.
//
// Invariants:
//  1. The checks run before the transaction and write nothing.
//  2. All or nothing: any failure after BEGIN, a refused COMMIT included, is
//     rolled back explicitly, leaving the farm exactly as before.
//  3. `sync_lock` is empty when this returns, whatever the outcome.
#pragma once

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "lib/errors.h"
#include "sync/compact_document.h"
#include "sync/sync_summary.h"

namespace harvel {

// The summary of the merge, or "UPDATE_APP", "UPDATE_OTHER", "NOT_SYNC_FILE",
// "OTHER_FARM" or a database error text.
Result<SyncSummary> apply_sync_document(sqlite3* db, const CompactDocument& document, bool force);
// The same for a document held as a tree.
Result<SyncSummary> apply_sync_document(sqlite3* db, const nlohmann::json& document, bool force);

}  // namespace harvel
