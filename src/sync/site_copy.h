// The site sync's merge into the site's copy of a farm, on the host: the
// copy is opened in memory from the downloaded file, brought to this
// program's schema, and this farm's document is merged into it with the
// host's merge; the front end uploads the result, gzipped here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "lib/errors.h"
#include "sync/sync_summary.h"

namespace harvel {

// The device the copy's document names, as the front end's own exporter does.
inline constexpr const char* kSiteCopyDevice = "web";

// The most a site's file may inflate to, as the page caps any transfer.
inline constexpr std::size_t kSiteCopyMaxSize = std::size_t{1} << 30;
inline constexpr const char* kSiteCopyTooLarge = "TOO_LARGE";
// A copy whose tables this program's schema cannot read (one missing, a view or
// a virtual table in its place, a column missing, rows its constraints refuse),
// or whose identity is no farm identity.
inline constexpr const char* kSiteCopyDamaged = "SITE_COPY_DAMAGED";

struct MergedSiteCopy {
  SyncSummary to_site;       // the merge of this farm into the copy
  nlohmann::json stats;      // the farm summary that travels with the upload
  std::string image_gzip;    // the copy's database file as one gzip member, as the site stores it
  std::string sync_bytes;    // the copy's sync file, for the merge back into this farm

  // The reply: the compact JSON {toSite, stats, imageGzip: its length}, a
  // line break, the gzipped image, then the sync file's bytes.
  std::string reply_bytes() const;
};

// The document text `copy` without the rows that `own` holds as they are
// (same table, same columns, the same row text): merged into the farm that
// wrote `own`, such a row changes nothing, and a routine sync carries only
// what changed. Both texts must come from sync_document_text; anything else
// in them, and the members besides the tables' rows, pass unchanged.
std::string without_rows_held(std::string_view copy, std::string_view own);

// The farm summary of `db`: {name, stats: {animals, ewes, rams, lambs, births,
// sales, expenses}}; a count or sum that cannot be read counts as 0.
nlohmann::json farm_stats(sqlite3* db);

// Merges the open farm into the site's copy (`site_file` none: the site held
// none, an empty farm; a file may come gzipped as the site keeps it, and one
// that does not inflate fails as no database, one past kSiteCopyMaxSize with
// TOO_LARGE). The file is data: its tables' rows are read into a copy made
// from this program's schema, and nothing of its own schema runs (else
// kSiteCopyDamaged, as for a copy whose `syncFarmId` is no farm identity). A
// copy of a newer schema gives "UPDATE_APP"; an older one is migrated. The
// whole work ends within kMergeTimeLimit, else kTooLong. Writes nothing to the
// open farm but, on its first export, its `syncFarmId`. With `expected`,
// FARM_CHANGED when another farm is open.
// The copy's sync file leaves out the rows this farm held unchanged when it
// was exported here (see without_rows_held), unless this farm holds no
// animals and will adopt the copy whole.
Result<MergedSiteCopy> merge_into_site_copy(AppState& state, std::optional<std::string_view> site_file,
                                            std::optional<std::uint32_t> expected = std::nullopt);

}  // namespace harvel
