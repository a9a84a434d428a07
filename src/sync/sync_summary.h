// What an import did, as the page and the farm's audit log see it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace harvel {

struct SyncSummary {
  std::uint32_t added = 0;
  std::uint32_t updated = 0;
  std::uint32_t deleted = 0;
  std::uint32_t recorded = 0;  // deletions of rows this farm does not hold, recorded to travel on
  std::vector<std::string> renamed;  // "old → new", in the order of the renames
  std::string farm_name;
  std::string device;
  std::string exported_at;

  // The reply: added, updated, deleted, recorded, renamed, farmName, device, exportedAt.
  nlohmann::ordered_json to_json() const;
  // The audit row's details: compact, members added, deleted, exportedAt, from, renamed, updated.
  std::string audit_details() const;
};

// Adds `n` to a count, saturating at its largest value.
void add_count(std::uint32_t& count, std::int64_t n);

}  // namespace harvel
