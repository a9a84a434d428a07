// The farm list file `farms.json` in the data folder, and the names of new farm files.
//
// Invariants:
//  1. `farms.json` is only ever replaced whole, through a new temporary file, a sync and a rename:
//     a reader finds the old or the new list, never a mix.
//  2. A list that fails to parse is never overwritten: it is kept as `farms.json.bad`
//     (or `.bad.1`, `.bad.2`, … beside earlier ones) before anything replaces it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_state.h"
#include "lib/errors.h"

namespace harvel {

struct Registry {
  std::vector<Farm> farms;  // in the order they were added
  std::optional<std::uint32_t> last;
  bool operator==(const Registry&) const = default;
};

inline constexpr const char* kRegistryFile = "farms.json";
inline constexpr const char* kLegacyFarmFile = "morva.db";

// The list in its file form: two-space pretty JSON, members in record order, no final newline.
std::string registry_to_text(const Registry& registry);

// Strict parse: unknown keys ignored; a duplicate known key, an id outside
// 0..4294967295, a wrong type, trailing text or a byte-order mark fail.
Result<Registry> registry_from_text(std::string_view text);

// The list the farm files of the data folder make: `morva.db` as id 1 and each
// `farm-N.db` as id N (a number already taken gets the next free id), by id, names blank.
Registry farms_from_files(const std::filesystem::path& data_dir);

// The data folder's list; never fails. A missing or damaged list reads as the list
// the farm files make, written at once when it holds a farm; an unreadable one is not replaced.
Registry load_registry(const std::filesystem::path& data_dir);

// Replaces `farms.json` whole; the OS error text on failure, the old list then stands.
Result<void> save_registry(const std::filesystem::path& data_dir, const Registry& registry);

// The first free file name for farm `id`: morva.db for 1, else farm-<id>.db,
// then farm-<n+1>.db and on while a file of that name exists or `taken` says
// the name is still in use (its backups would make a new farm's first opening a refusal).
std::string next_farm_file(const std::filesystem::path& data_dir, std::uint32_t id,
                           const std::function<bool(const std::string&)>& taken = {});

}  // namespace harvel
