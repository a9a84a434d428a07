/*
 * Turns an import's tallies into two JSON objects, one for the reply and one for the audit row,
 * and adds to those tallies without wrapping round.
 */
#include "sync/sync_summary.h"

#include <limits>

namespace harvel {

nlohmann::ordered_json SyncSummary::to_json() const {
  nlohmann::ordered_json out;
  out["added"] = added;
  out["updated"] = updated;
  out["deleted"] = deleted;
  out["recorded"] = recorded;
  out["renamed"] = renamed;
  out["farmName"] = farm_name;
  out["device"] = device;
  out["exportedAt"] = exported_at;
  return out;
}

std::string SyncSummary::audit_details() const {
  nlohmann::ordered_json out;
  out["added"] = added;
  out["deleted"] = deleted;
  out["exportedAt"] = exported_at;
  out["from"] = device;
  out["renamed"] = renamed;
  out["updated"] = updated;
  // The replace handler writes bad UTF-8 as U+FFFD, where the default one would throw.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void add_count(std::uint32_t& count, std::int64_t n) {
  constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Summed in 64 bits before the cap: 4294967290 plus 10 gives 4294967295, and a negative n adds
  // nothing.
  std::int64_t sum = static_cast<std::int64_t>(count) + (n < 0 ? 0 : n);
  count = static_cast<std::uint32_t>(sum > kMax ? kMax : sum);
}

}  // namespace harvel
