#include "sync/site_copy.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "farms/farm_info.h"
#include "lib/expected_farm.h"
#include "lib/sqlite.h"
#include "lib/time_bound.h"
#include "sync/compact_document.h"
#include "sync/compact_scan.h"
#include "sync/farm_migrations.h"
#include "sync/gzip.h"
#include "sync/stmt_cache.h"
#include "sync/sync_document.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

using nlohmann::json;

// The first column of the first row as a number, 0 when the engine cannot give one.
json first_number(sqlite3* db, const char* sql) {
  auto st = prepare(db, sql);
  if (!st || sqlite3_step(st->get()) != SQLITE_ROW) return 0;
  sqlite3_stmt* s = st->get();
  switch (sqlite3_column_type(s, 0)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(s, 0);
    case SQLITE_FLOAT: {
      double v = sqlite3_column_double(s, 0);
      return std::isfinite(v) ? json(v) : json(0);
    }
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      char* end = nullptr;
      double v = std::strtod(text, &end);
      return end != text && *end == '\0' && std::isfinite(v) ? json(v) : json(0);
    }
    default: return 0;
  }
}

double as_double(const json& v) { return v.get<double>(); }

// The copy's failure as the command gives it: kTooLong past its bound, a code
// as it is, the engine's own failure to hold memory as it said it; anything
// else the engine or the checks refused in the copy is the site's damaged copy.
std::string copy_failure(sqlite3* db, const TimeBound& bound, std::string error) {
  if (bound.reached()) return kTooLong;
  const bool code = !error.empty() && std::ranges::all_of(error, [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; });
  if (code) return error;
  if (db && sqlite3_errcode(db) == SQLITE_NOMEM) return error;
  return kSiteCopyDamaged;
}

std::string ascii_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string text_at(sqlite3_stmt* st, int col) {
  const auto* text = sqlite3_column_text(st, col);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
              : std::string();
}

// What the engine says a table of a schema is: its kind ("table", "view",
// "virtual", "shadow") and shape, and its columns (lower-case name, whether
// hidden or generated) in order.
struct TableShape {
  std::string type;
  std::int64_t ncol = 0;
  bool without_rowid = false;
  bool strict = false;
  std::vector<std::pair<std::string, std::int64_t>> columns;  // sorted
  std::vector<std::string> order;                             // the names as the table lists them
  bool operator==(const TableShape& o) const {
    return type == o.type && ncol == o.ncol && without_rowid == o.without_rowid && strict == o.strict && columns == o.columns;
  }
};

// The tables of `schema` by lower-case name, the engine's own ones left out.
// The columns are asked only of plain tables: naming a virtual table's columns
// would run its module.
Result<std::map<std::string, TableShape>> table_shapes(sqlite3* db, const char* schema) {
  std::map<std::string, TableShape> out;
  {
    // The schema's first read: a file that is no database fails here.
    auto st = prepare(db, std::string("PRAGMA ") + schema + ".table_list");
    if (!st) return std::unexpected(st.error());
    int rc;
    while ((rc = sqlite3_step(st->get())) == SQLITE_ROW) {
      std::string name = ascii_lower(text_at(st->get(), 1));
      if (name.starts_with("sqlite_")) continue;
      TableShape shape{text_at(st->get(), 2), sqlite3_column_int64(st->get(), 3), sqlite3_column_int64(st->get(), 4) != 0,
                       sqlite3_column_int64(st->get(), 5) != 0, {}, {}};
      // A view is no table: one in a table's place leaves that table missing, any other never runs.
      if (shape.type == "view") continue;
      // Two tables whose names differ only by case: one of them is none of ours.
      if (!out.emplace(std::move(name), std::move(shape)).second) return err_text(kSiteCopyDamaged);
    }
    if (rc != SQLITE_DONE) return err_text(sqlite_message(db));
  }
  for (auto& [name, shape] : out) {
    if (shape.type != "table") continue;
    auto st = prepare(db, std::string("SELECT name, hidden FROM pragma_table_xinfo(?1, ?2)"));
    if (!st) return std::unexpected(st.error());
    sqlite3_bind_text(st->get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st->get(), 2, schema, -1, SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(st->get())) == SQLITE_ROW) {
      shape.order.push_back(ascii_lower(text_at(st->get(), 0)));
      shape.columns.emplace_back(shape.order.back(), sqlite3_column_int64(st->get(), 1));
    }
    if (rc != SQLITE_DONE) return err_text(sqlite_message(db));
    std::ranges::sort(shape.columns);
  }
  return out;
}

// The site's image attached to the copy's connection as "image" while its
// tables are read: read-only and straight from the file's bytes, which outlive
// it, so nothing can write to it; with no view, no trigger (the copy's own
// would stamp the rows copied), and no function or virtual table with side
// effects in its schema's code.
class AttachedImage {
 public:
  explicit AttachedImage(std::string_view file) : file_(file) {}
  AttachedImage(const AttachedImage&) = delete;
  AttachedImage& operator=(const AttachedImage&) = delete;
  ~AttachedImage() { detach(); }

  Result<void> attach(sqlite3* db) {
    set_guards(db, true);
    if (auto r = exec_script(db, "ATTACH ':memory:' AS image"); !r) return r;
    db_ = db;
    // Neither freed nor grown nor written by the engine.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(file_.data()));
    const auto size = static_cast<sqlite3_int64>(file_.size());
    if (sqlite3_deserialize(db, "image", bytes, size, size, SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
      return err_text(sqlite_message(db));
    return {};
  }

  void detach() {
    if (!db_) return;
    (void)exec_script(db_, "DETACH image");
    set_guards(db_, false);
    db_ = nullptr;
  }

 private:
  static void set_guards(sqlite3* db, bool on) {
    for (int option : {SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_TRUSTED_SCHEMA})
      sqlite3_db_config(db, option, on ? 0 : 1, nullptr);
  }

  std::string_view file_;
  sqlite3* db_ = nullptr;
};

// The image's version: its one row of `schema_version`, a whole number from 1
// up (kUpdateApp past this program's); anything else is a damaged copy, never
// a version to build the copy from.
Result<std::int64_t> image_version(sqlite3* db) {
  auto shapes = table_shapes(db, "image");
  if (!shapes) return std::unexpected(shapes.error());
  auto found = shapes->find("schema_version");
  if (found == shapes->end() || found->second.type != "table") return err_text(kSiteCopyDamaged);
  auto st = prepare(db, "SELECT typeof(version), version FROM image.schema_version LIMIT 2");
  if (!st) return std::unexpected(st.error());
  if (sqlite3_step(st->get()) != SQLITE_ROW || text_at(st->get(), 0) != "integer") return err_text(kSiteCopyDamaged);
  const std::int64_t version = sqlite3_column_int64(st->get(), 1);
  if (sqlite3_step(st->get()) != SQLITE_DONE) return err_text(kSiteCopyDamaged);
  if (version > current_schema_version()) return err_text(kUpdateApp);
  if (version < 1) return err_text(kSiteCopyDamaged);
  return version;
}

// The first row of `sql` says what is wrong with the copy: any row but "ok" is damage.
Result<void> nothing_wrong(sqlite3* db, const char* sql) {
  auto st = prepare(db, sql);
  if (!st) return std::unexpected(st.error());
  const int rc = sqlite3_step(st->get());
  if (rc == SQLITE_DONE || (rc == SQLITE_ROW && text_at(st->get(), 0) == "ok")) return {};
  if (rc == SQLITE_ROW) return err_text(kSiteCopyDamaged);
  return err_text(sqlite_message(db));
}

// Copies the rows of every table of this program's schema, as `db` holds it
// at the image's version, from the attached image, whose tables and columns
// must be exactly those. Then every row is held to every rule of its table:
// with equal definitions the engine transfers records as they are, without
// evaluating CHECK or NOT NULL, so the engine's own check of the copy says
// whether a row breaks one (or a unique index holds a value twice); then every
// reference must lead to a row.
Result<void> copy_image_rows(sqlite3* db) {
  auto theirs = table_shapes(db, "image");
  if (!theirs) return std::unexpected(theirs.error());
  auto ours = table_shapes(db, "main");
  if (!ours) return std::unexpected(ours.error());
  if (*theirs != *ours) return err_text(kSiteCopyDamaged);
  for (const auto& [table, shape] : *ours) {
    if (table == "schema_version") continue;
    std::string cols;
    for (const auto& column : shape.order) cols += (cols.empty() ? "" : ", ") + quote_ident(column);
    const std::string name = quote_ident(table);
    // The same columns in the same order copy as the engine's records are, checked below.
    const std::string sql = theirs->at(table).order == shape.order
                                ? "INSERT INTO main." + name + " SELECT * FROM image." + name
                                : "INSERT INTO main." + name + " (" + cols + ") SELECT " + cols + " FROM image." + name;
    if (auto r = exec_script(db, sql.c_str()); !r) return r;
  }
  if (auto r = nothing_wrong(db, "PRAGMA main.integrity_check(1)"); !r) return r;
  return nothing_wrong(db, "PRAGMA main.foreign_key_check");
}

// The site's copy as a database in memory made from this program's schema
// (none: an empty farm). The image is data: its rows are read, at the version
// it holds, into tables this program's migrations made, and no trigger, view
// or other object that came in it ever runs; a copy whose version, tables or
// rows this schema does not hold as they are is kSiteCopyDamaged, never
// repaired (a repair's deletions would travel back to this farm). Then
// migrated to the current version.
Result<DbHandle> open_copy(std::optional<std::string_view> file, Deadline deadline) {
  auto db = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return db;
  sqlite3* raw = db->get();
  // Let go before the copy's transaction and held again after it: the rollback runs unbounded.
  std::optional<TimeBound> bound(std::in_place, raw, deadline);
  if (file) {
    AttachedImage image(*file);
    // Its version first, then its rows into tables of that version; the
    // migrations run with nothing attached that their names could reach.
    if (auto r = image.attach(raw); !r) return std::unexpected(copy_failure(raw, *bound, r.error()));
    auto version = image_version(raw);
    if (!version) return std::unexpected(copy_failure(raw, *bound, version.error()));
    image.detach();
    if (auto r = migrate_farm(raw, *version); !r) return std::unexpected(copy_failure(raw, *bound, r.error()));
    if (auto r = image.attach(raw); !r) return std::unexpected(copy_failure(raw, *bound, r.error()));
    bound.reset();
    {
      auto tx = Transaction::begin(raw);
      if (!tx) return std::unexpected(tx.error());
      TimeBound rows(raw, deadline);
      auto copied = copy_image_rows(raw);
      if (copied) copied = tx->commit();
      if (!copied) return std::unexpected(copy_failure(raw, rows, copied.error()));
    }
    image.detach();
    bound.emplace(raw, deadline);
  }
  if (auto r = migrate_farm(raw); !r) return std::unexpected(copy_failure(raw, *bound, r.error()));
  if (auto r = exec_script(raw, "PRAGMA foreign_keys = ON"); !r) return std::unexpected(r.error());
  return db;
}

// The copy's `syncFarmId`, none when it has none; SITE_COPY_DAMAGED when it is
// no farm identity. Its type and length are read without its text (SQLite
// skips the content for typeof and length): a long one is never loaded.
Result<std::optional<std::string>> copy_farm_id(sqlite3* db) {
  auto st = prepare(db, "SELECT CASE WHEN typeof(value) = 'text' AND length(value) = 24 THEN value END "
                        "FROM settings WHERE key = 'syncFarmId' AND value IS NOT NULL");
  if (!st) return std::unexpected(st.error());
  int rc = sqlite3_step(st->get());
  if (rc == SQLITE_DONE) return std::optional<std::string>{};
  if (rc != SQLITE_ROW) return err_text(sqlite_message(db));
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->get(), 0));
  if (!text || !is_farm_identity(text)) return err_text(kSiteCopyDamaged);
  return std::optional<std::string>(text);
}

// The rows of this farm's document by table, for leaving them out of the
// copy's: built while the copy's document is written. Views into `own`.
class HeldRows {
 public:
  explicit HeldRows(std::string_view own) {
    auto tables = table_rows(own);
    if (!tables) return;
    for (const auto& t : *tables) by_name_.emplace(t.name, Table{t.cols, {t.rows.begin(), t.rows.end()}});
  }
  // The rows of `table` under `cols`, null when this farm has none under them.
  const std::unordered_set<std::string_view>* rows(std::string_view table, std::string_view cols) const {
    auto found = by_name_.find(table);
    return found == by_name_.end() || found->second.cols != cols ? nullptr : &found->second.rows;
  }

 private:
  struct Table {
    std::string_view cols;
    std::unordered_set<std::string_view> rows;
  };
  std::unordered_map<std::string_view, Table> by_name_;
};

std::string without_rows_held(std::string_view copy, const HeldRows& held) {
  auto copy_tables = table_rows(copy);
  if (!copy_tables) return std::string(copy);
  std::string out;
  out.reserve(copy.size());
  std::size_t copied = 0;
  for (const auto& t : *copy_tables) {
    const auto* rows = held.rows(t.name, t.cols);
    if (!rows) continue;
    out.append(copy.substr(copied, t.rows_begin - copied));
    bool first = true;
    for (std::string_view row : t.rows) {
      if (rows->contains(row)) continue;
      if (!first) out += ',';
      out.append(row);
      first = false;
    }
    copied = t.rows_end;
  }
  out.append(copy.substr(copied));
  return out;
}

}  // namespace

std::string MergedSiteCopy::reply_bytes() const {
  json head = {{"toSite", to_site.to_json()}, {"stats", stats}, {"imageGzip", image_gzip.size()}};
  std::string out = head.dump();
  out += '\n';
  out.reserve(out.size() + image_gzip.size() + sync_bytes.size());
  out += image_gzip;
  out += sync_bytes;
  return out;
}

std::string without_rows_held(std::string_view copy, std::string_view own) { return without_rows_held(copy, HeldRows(own)); }

json farm_stats(sqlite3* db) {
  std::string name;
  if (auto st = prepare(db, "SELECT value FROM settings WHERE key='farmName'"); st && sqlite3_step(st->get()) == SQLITE_ROW) {
    if (auto* text = sqlite3_column_text(st->get(), 0))
      name.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(st->get(), 0)));
  }
  json animals = first_number(db, "SELECT COUNT(*) FROM animals WHERE status='active'");
  json ewes = first_number(db, kCountedEwesSql);
  json rams = first_number(db, "SELECT COUNT(*) FROM animals WHERE status='active' AND sex='M' AND is_breeder = 1");
  double lambs = std::max(0.0, as_double(animals) - as_double(ewes) - as_double(rams));
  return {{"name", name},
          {"stats",
           {{"animals", animals},
            {"ewes", ewes},
            {"rams", rams},
            {"lambs", lambs == std::floor(lambs) ? json(static_cast<std::int64_t>(lambs)) : json(lambs)},
            {"births", first_number(db, "SELECT COUNT(*) FROM lambings WHERE date >= date('now', 'start of year')")},
            {"sales", first_number(db, "SELECT COALESCE(SUM(amount), 0) FROM incomes WHERE date >= date('now', 'start of year')")},
            {"expenses",
             first_number(db, "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE date >= date('now', 'start of year')")}}}};
}

Result<MergedSiteCopy> merge_into_site_copy(AppState& state, std::optional<std::string_view> site_file,
                                             std::optional<std::uint32_t> expected) {
  // All the work on the copy, and this farm's document, end by one deadline.
  const Deadline deadline = deadline_of(Work::merge);
  // The site's file as it came, gzipped: inflated here rather than in the
  // page, while this farm's document is written.
  std::string inflated;
  std::future<Result<std::string>> inflating;
  if (site_file && site_file->starts_with("\x1f\x8b"))
    inflating = std::async(std::launch::async, [file = *site_file] { return gunzip_member(file, kSiteCopyMaxSize); });

  // This farm's document, as its sync file would carry it.
  std::string text;
  std::int64_t own_animals = 0;
  {
    auto lock = lock_expected_db(state, expected);
    if (!lock) return std::unexpected(lock.error());
    TimeBound bound((*lock)->get(), deadline);
    auto got = bound.explained(sync_document_text((*lock)->get()));
    if (!got) return std::unexpected(got.error());
    text = std::move(*got);
    auto animals = query_int((*lock)->get(), "SELECT COUNT(*) FROM animals");
    if (!animals) return std::unexpected(animals.error());
    own_animals = *animals;
  }
  // Read while the copy is opened; `text` stays until the end, where its rows are left out of the copy's.
  auto parsing = std::async(std::launch::async, [&text] { return read_compact_document(text, DocumentPart::merge, {}); });

  if (inflating.valid()) {
    auto got = inflating.get();
    if (!got && got.error() == kInflatedTooLarge) return err_text(kSiteCopyTooLarge);
    // A copy that does not inflate is no database: the site's copy is damaged.
    if (!got) return err_text(kSiteCopyDamaged);
    inflated = std::move(*got);
    site_file = inflated;
  }
  auto copy = open_copy(site_file, deadline);
  if (!copy) return std::unexpected(copy.error());
  // The copy holds the file's rows from here.
  const bool site_held = site_file.has_value();
  site_file.reset();
  std::string().swap(inflated);
  sqlite3* db = copy->get();
  TimeBound bound(db, deadline);
  std::optional<std::string> site_id;
  if (site_held) {
    auto id = copy_farm_id(db);
    if (!id) return std::unexpected(id.error());
    site_id = std::move(*id);
  }
  auto doc = parsing.get();
  if (!doc) return err_text(kNotSyncFile);

  // A farm without animals that links to another farm's copy takes that farm's
  // identity, name and settings back (the import adopts the copy), whatever the
  // copy holds: its first-run settings, newer by time, must not overwrite the
  // site farm's here, nor its identity replace the copy's.
  if (site_held && own_animals == 0) {
    const nlohmann::json* id = doc->member("farmId");
    if (site_id && !(id && id->is_string() && id->get<std::string>() == *site_id)) {
      doc->drop_settings();
      doc->set_farm_id(*site_id);
    }
  }

  // The copy is a transient image: a merge that fails discards it whole, so it
  // needs no journal to roll back into, and keeping one slows every write of a
  // large merge into an empty copy.
  if (auto r = exec_script(db, "PRAGMA journal_mode = OFF"); !r) return std::unexpected(r.error());
  MergedSiteCopy out;
  // This farm's own rows are sound: what the engine refuses here, it refuses in the copy.
  auto merged = bound.explained(apply_sync_document(db, *doc, true));
  if (!merged) return std::unexpected(copy_failure(db, bound, merged.error()));
  out.to_site = std::move(*merged);
  out.stats = farm_stats(db);
  *doc = CompactDocument();

  sqlite3_int64 size = 0;
  std::unique_ptr<unsigned char, decltype(&sqlite3_free)> image(sqlite3_serialize(db, "main", &size, 0), &sqlite3_free);
  if (!image) return err_text(sqlite_message(db));
  // The image is gzipped while the copy's document is written: neither touches the other.
  auto image_gzip = std::async(std::launch::async, [&] {
    return gzip_bytes(std::string_view(reinterpret_cast<const char*>(image.get()), static_cast<std::size_t>(size)));
  });

  // This farm's rows are indexed meanwhile too: it will adopt the copy whole when it holds no animals.
  auto held = std::async(std::launch::async, [&] { return HeldRows(own_animals == 0 ? std::string_view() : text); });

  auto copy_text = bound.explained(sync_document_text(db, kSiteCopyDevice));
  Result<std::string> bytes = std::unexpected(copy_text ? std::string() : copy_failure(db, bound, copy_text.error()));
  if (copy_text) {
    std::string back = without_rows_held(*copy_text, held.get());
    std::string().swap(*copy_text);
    // What this farm will import is held to the reader's rules before anything is uploaded.
    auto read = read_compact_document(back, DocumentPart::merge, {});
    bytes = read && !misfit_value(*read) ? gzip_bytes(back) : err_text(kSiteCopyDamaged);
  }
  auto gzipped = image_gzip.get();
  if (!bytes) return std::unexpected(bytes.error());
  if (!gzipped) return std::unexpected(gzipped.error());
  out.sync_bytes = std::move(*bytes);
  out.image_gzip = std::move(*gzipped);
  return out;
}

}  // namespace harvel
