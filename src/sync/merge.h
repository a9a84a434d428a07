// The merge of a sync document into the open farm, row by row by uid and
// modification time.
//
// Invariants:
//  1. Runs only inside the caller's transaction, with foreign keys deferred; it
//     never begins, commits or rolls back, and the caller holds `sync_lock`.
//     Every statement that may write passes `gate`; a merge that changes no
//     farm record writes none (a statement that would change nothing is asked
//     first where it can be).
//  2. The first database error ends it at once; the caller rolls everything back.
//  3. A row deleted here is never brought back, not even through an alias; a
//     deletion in the file wins over any change here.
//  4. No name from the file reaches SQL text unless it is a local column name.
//  5. Clash values of the rows that pass 1 overwrites are parked before it and
//     all replaced by it, so clashes are tested against the table as the file
//     leaves it; a renamed row is stamped after the file's version.
//  6. Names of zones, treatment and feed types match and clash by fold_name, as
//     the forms compare them; at equal times references compare as the uid the
//     copies agree on, so equal content never counts as a change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "lib/errors.h"
#include "sync/compact_document.h"
#include "sync/stmt_cache.h"
#include "sync/sync_summary.h"

namespace harvel {

// Merges `document` into the farm and adds its counts and renames to `summary`.
// With `adopt`, the farm first takes `farm_id` as its identity and every file
// setting wins. `gate` is opened before the first write.
Result<void> merge_sync_document(sqlite3* db, const CompactDocument& document, bool adopt,
                                 const std::string& farm_id, SyncSummary& summary, WriteGate& gate);

// Sets broken nullable references to NULL and deletes rows whose required
// reference is broken, for at most ten rounds; deletions count in `summary`.
Result<void> repair_foreign_keys(sqlite3* db, SyncSummary& summary, WriteGate& gate);

}  // namespace harvel
