// An import into the open farm with its "before-sync" backup: the way back
// from a merge the user regrets.
//
// Invariants:
//  1. The backup is taken inside the import's transaction, just before its
//     first write: it holds the farm exactly as it was, nothing of the import.
//  2. An import that changes no farm record takes none (the audit rows a
//     file carries and sync bookkeeping are no records), nor does a refused
//     file: with no change there is nothing to go back to, and each backup
//     lets retention prune an older one.
//  3. A failed backup ends the import with the backup's error, the farm unchanged.
//  4. Lock order as every backup's: the backup files, then `db`. The external
//     copy is made once `db` is let go.
#pragma once

#include <cstdint>
#include <optional>

#include "lib/app_state.h"
#include "lib/errors.h"
#include "sync/compact_document.h"
#include "sync/sync_summary.h"

namespace harvel {

// Imports `document` into the open farm, which must be `expected` when one is
// named. Fails with "no farm open", FARM_CHANGED, "database not open", the
// import's refusals, the backup's error or the merge's.
Result<SyncSummary> import_with_backup(AppState& state, const CompactDocument& document, bool force,
                                       std::optional<std::uint32_t> expected);

}  // namespace harvel
