// The sync commands of the command table: export to a file or to bytes, peek
// at a file, import a file or bytes into the open farm, and merge the open
// farm into the site's copy of it.
//
// Invariants:
//  1. The `db` lock is held for one step (build and compress, or check and
//     merge) and released before any file is written or a reply is made.
//  2. An export never leaves a half-written destination: it is written under a
//     temporary name and renamed. It never replaces a farm's file, the farm list,
//     the backup settings or a backup.
//  3. An import reads and checks the file before anything is written; its
//     before-sync backup is taken just before the merge's first write.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lib/app_state.h"
#include "lib/args.h"
#include "lib/command.h"
#include "sync/compact_document.h"

namespace harvel {

inline constexpr const char* kSiteCopyNotRaw = "the site copy must be sent as raw bytes";
inline constexpr const char* kExportOverOwnFile = "cannot export over a file the program keeps its data in";

// The document of a sync file named by a path or a file URL, read from the
// disk as it is inflated (`read_sync_file`): the file is never held whole.
Result<CompactDocument> read_file_document(const FilePath& path, DocumentPart part);

// The open farm's sync file bytes, or "database not open" or the first error.
// The export writes too (a farm's first one gives it its sync identity), so it
// is refused with FARM_CHANGED when `expected` names another farm than the open one.
Result<std::string> sync_export_bytes(AppState& state, std::optional<std::uint32_t> expected = std::nullopt);

std::span<const Command> sync_commands();

}  // namespace harvel
