/*
 * Reads the farm id a request expects and compares it with the farm that is open. An absent id
 * passes through as an empty optional, which turns the comparison off. Where both locks are
 * needed, `db` is taken before `current_farm`.
 */
#include "lib/expected_farm.h"

#include <charconv>

#include "lib/args.h"

namespace harvel {

Result<std::optional<std::uint32_t>> expected_farm(const Request& request) {
  if (request.raw) {
    auto it = request.headers.find(kExpectFarmHeader);
    if (it == request.headers.end()) return std::optional<std::uint32_t>{};
    const std::string& text = it->second;
    std::uint32_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first character it cannot use, so "12x" leaves `end` short of the
    // text's end, and 4294967296 sets `ec`; both are refused.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
      return err_text("invalid header `x-expect-farm` for command `" + request.name + "`: expected u32");
    return std::optional<std::uint32_t>(id);
  }
  // `contains` must come before the lookup, since a const json may not be indexed by a missing
  // key.
  if (!request.args.is_object() || !request.args.contains("expectFarm") || request.args["expectFarm"].is_null())
    return std::optional<std::uint32_t>{};
  auto id = Args(request).u32("expectFarm");
  if (!id) return std::unexpected(id.error());
  return std::optional<std::uint32_t>(*id);
}

Result<void> check_expected_farm(AppState& state, std::optional<std::uint32_t> expected) {
  if (!expected) return {};
  auto farm = state.current_farm.lock();
  if (!farm) return std::unexpected(farm.error());
  if (!**farm || (**farm)->id != *expected) return err_text(kFarmChanged);
  return {};
}

Result<Guarded<DbHandle>::Lock> lock_expected_db(AppState& state, std::optional<std::uint32_t> expected) {
  // The farm first: a change for a farm that was closed meanwhile is told so, not "database not open".
  auto lock = state.db.lock();
  if (!lock) return lock;
  // The check releases `current_farm` on return, while `db` stays held and passes to the caller.
  if (auto same = check_expected_farm(state, expected); !same) return std::unexpected(same.error());
  if (!**lock) return err_text(kDatabaseNotOpen);
  return lock;
}

}  // namespace harvel
