// The automatic feed booking across a merge: one automatic move per feed type
// and month, and each type's booked-up-to date in line with the moves kept.
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "lib/sql_values.h"
#include "sync/merger.h"

namespace harvel::merging {
namespace {

// Each feed type: its booked-up-to date and the date of its latest automatic move.
const std::string kFeedBooked =
    "SELECT id, auto_until, (SELECT max(date) FROM feed_moves m WHERE m.type_id = t.id AND m.auto = 1) "
    "FROM feed_types t";

// When the type's row is strictly newer on one side (?1 here, ?2 in the file),
// that side's move, booked at the rate and state it kept; else the largest.
// ?3 lists the automatic moves held here before the merge.
const std::string kRanked =
    "(SELECT id, ROW_NUMBER() OVER (PARTITION BY type_id, substr(date, 1, 7) ORDER BY CASE "
    "WHEN type_id IN (SELECT value FROM json_each(?1)) THEN id NOT IN (SELECT value FROM json_each(?3)) "
    "WHEN type_id IN (SELECT value FROM json_each(?2)) THEN id IN (SELECT value FROM json_each(?3)) ELSE 0 END, "
    "qty DESC, uid) AS rn FROM feed_moves WHERE auto = 1)";

std::optional<std::string> text_or_null(sqlite3_stmt* st, int col) {
  if (sqlite3_column_type(st, col) == SQLITE_NULL) return std::nullopt;
  return text_of(st, col);
}

std::string json_ids(const std::vector<std::int64_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
  return out + "]";
}

}  // namespace

void Merger::note_feed_type_order(const Incoming& in) {
  if (in.time == in.local->mtime) return;
  (in.time > in.local->mtime ? feed_file_newer_ : feed_local_newer_).push_back(in.local->rowid);
}

// Two versions of one automatic move, each grown by its own copy's bookings
// since the copies last met: the version of the side whose feed type is newer,
// booked at the rate and state it kept; else the larger, which no lack of stock
// held back. None when neither decides, and the times do.
Result<std::optional<bool>> Merger::auto_move_wins(const Layout& layout, DocRow row, const Incoming& in) {
  std::optional<double> file_qty;
  bool file_auto = false;
  for (const auto& m : layout.mapped) {
    if (m.at >= row.size()) continue;
    const SqlValue v = row[m.at].sql_value();
    if (m.column == "auto") file_auto = number_of(v) == 1.0;
    if (m.column == "qty") file_qty = number_of(v);
  }
  if (!file_auto || !file_qty) return std::nullopt;
  std::optional<bool> wins;
  const SqlValue rowid = in.local->rowid;
  auto read = sql_.each_row(
      "SELECT type_id, qty FROM feed_moves WHERE rowid = ? AND auto = 1 AND typeof(qty) IN ('integer', 'real')",
      [&](sqlite3_stmt* st) {
        const std::int64_t type = sqlite3_column_int64(st, 0);
        const double qty = sqlite3_column_double(st, 1);
        if (std::ranges::find(feed_file_newer_, type) != feed_file_newer_.end())
          wins = true;
        else if (std::ranges::find(feed_local_newer_, type) != feed_local_newer_.end())
          wins = false;
        else if (*file_qty != qty)
          wins = *file_qty > qty;
      },
      {&rowid, 1});
  if (!read) return std::unexpected(read.error());
  return wins;
}

Result<void> Merger::feed_booked_before() {
  feed_before_.clear();
  auto types = sql_.each_row(kFeedBooked, [&](sqlite3_stmt* st) {
    feed_before_.types[sqlite3_column_int64(st, 0)] = {text_or_null(st, 1), text_or_null(st, 2)};
  });
  if (!types) return types;
  return sql_.each_row("SELECT id FROM feed_moves WHERE auto = 1",
                       [&](sqlite3_stmt* st) { feed_before_.moves.push_back(sqlite3_column_int64(st, 0)); });
}

Result<void> Merger::keep_one_auto_move() {
  // Asked first, so that a merge with nothing to delete writes nothing.
  auto extra = query_one("SELECT EXISTS (SELECT 1 FROM (SELECT ROW_NUMBER() OVER (PARTITION BY type_id, substr(date, 1, 7)) "
                         "AS rn FROM feed_moves WHERE auto = 1) WHERE rn > 1)");
  if (!extra) return std::unexpected(extra.error());
  if (extra->value_or(0) == 0) return {};
  const SqlValue params[] = {json_ids(feed_local_newer_), json_ids(feed_file_newer_), json_ids(feed_before_.moves)};
  auto dup = sql_.run("DELETE FROM feed_moves WHERE auto = 1 AND id NOT IN (SELECT id FROM " + kRanked + " WHERE rn = 1)",
                      params);
  if (!dup) return std::unexpected(dup.error());
  add_count(summary_.deleted, *dup);
  return {};
}

// Down to the latest move when the merge took local days away, or when the
// type's row brought a later date than its moves cover; up to it when it is later.
Result<void> Merger::settle_feed_booking() {
  std::vector<std::pair<std::string, std::int64_t>> changes;
  auto walk = sql_.each_row(kFeedBooked, [&](sqlite3_stmt* st) {
    const std::int64_t id = sqlite3_column_int64(st, 0);
    auto now = text_or_null(st, 1);
    auto last = text_or_null(st, 2);
    if (!now || !last) return;
    std::optional<std::string> was, last_was;
    if (auto it = feed_before_.types.find(id); it != feed_before_.types.end()) std::tie(was, last_was) = it->second;
    std::string target = *now;
    if (last_was && *last < *last_was)
      target = *last;
    else if (was && *now > *was && *last < *now)
      target = std::max(*last, *was);
    if (*last > target) target = *last;
    if (target != *now) changes.emplace_back(target, id);
  });
  if (!walk) return walk;
  for (const auto& [date, id] : changes) {
    const SqlValue params[] = {date, id};
    if (auto r = sql_.run("UPDATE feed_types SET auto_until = ? WHERE id = ?", params); !r) return std::unexpected(r.error());
  }
  return {};
}

}  // namespace harvel::merging
