// The site sync's merge into the site's copy of a farm, on the host: the
// copy is opened in memory from the downloaded file, brought to this
// program's schema, and this farm's document is merged into it with the
// host's merge; the front end uploads the result.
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

struct MergedSiteCopy {
  SyncSummary to_site;       // the merge of this farm into the copy
  nlohmann::json stats;      // the farm summary that travels with the upload
  std::string image;         // the copy's database file, to upload
  std::string sync_bytes;    // the copy's sync file, for the merge back into this farm

  // The reply: the compact JSON {toSite, stats, image: its length}, a line
  // break, the image, then the sync file's bytes.
  std::string reply_bytes() const;
};

// The schema version this program's migrations reach.
std::int64_t current_schema_version();

// Brings `db` to the current schema as the front end's `migrate` does: each
// missing version in its own transaction, then the indexes and triggers.
Result<void> migrate_farm(sqlite3* db);

// The farm summary of `db`: {name, stats: {animals, ewes, rams, lambs, births,
// sales, expenses}}; a count or sum that cannot be read counts as 0.
nlohmann::json farm_stats(sqlite3* db);

// Merges the open farm into the site's copy (`site_file` none: the site held
// none, an empty farm). A copy of a newer schema gives "UPDATE_APP"; an older
// one is migrated. Writes nothing to the open farm but, on its first export,
// its `syncFarmId`. With `expected`, FARM_CHANGED when another farm is open.
Result<MergedSiteCopy> merge_into_site_copy(AppState& state, std::optional<std::string_view> site_file,
                                            std::optional<std::uint32_t> expected = std::nullopt);

}  // namespace harvel
