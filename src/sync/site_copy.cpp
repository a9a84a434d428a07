#include "sync/site_copy.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "farms/farm_info.h"
#include "lib/expected_farm.h"
#include "lib/sqlite.h"
#include "sync/compact_document.h"
#include "sync/farm_migrations.inc"
#include "sync/gzip.h"
#include "sync/sync_document.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"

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

// A database in memory holding `file` (none: empty).
Result<DbHandle> open_copy(std::optional<std::string_view> file) {
  auto db = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return db;
  if (file && !file->empty()) {
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(file->size()));
    if (!buffer) return err_text("out of memory");
    std::memcpy(buffer, file->data(), file->size());
    int rc = sqlite3_deserialize(db->get(), "main", buffer, static_cast<sqlite3_int64>(file->size()),
                                 static_cast<sqlite3_int64>(file->size()),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) return err_text(sqlite_message(db->get()));
  }
  if (auto r = exec_script(db->get(), "PRAGMA foreign_keys = ON"); !r) return std::unexpected(r.error());
  return db;
}

// True when the copy holds animals and names another farm than `farm_id`: a
// farm without animals then adopts the copy when the copy comes back to it.
Result<bool> other_farm_with_records(sqlite3* db, const std::string& farm_id) {
  auto st = prepare(db,
                    "SELECT EXISTS (SELECT 1 FROM animals) AND "
                    "COALESCE((SELECT value FROM settings WHERE key = 'syncFarmId'), '') <> ?");
  if (!st) return std::unexpected(st.error());
  sqlite3_bind_text(st->get(), 1, farm_id.data(), static_cast<int>(farm_id.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st->get()) != SQLITE_ROW) return err_text(sqlite_message(db));
  return sqlite3_column_int(st->get(), 0) != 0;
}

Result<void> run_in_transaction(sqlite3* db, const std::string& script) {
  auto tx = Transaction::begin(db, "BEGIN");
  if (!tx) return std::unexpected(tx.error());
  if (auto r = exec_script(db, script.c_str()); !r) return r;
  return tx->commit();
}

}  // namespace

std::string MergedSiteCopy::reply_bytes() const {
  json head = {{"toSite", to_site.to_json()}, {"stats", stats}, {"image", image.size()}};
  std::string out = head.dump();
  out += '\n';
  out.reserve(out.size() + image.size() + sync_bytes.size());
  out += image;
  out += sync_bytes;
  return out;
}

std::int64_t current_schema_version() { return static_cast<std::int64_t>(std::size(kFarmMigrations)); }

Result<void> migrate_farm(sqlite3* db) {
  if (auto r = exec_script(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"); !r) return r;
  auto st = prepare(db, "SELECT version FROM schema_version");
  if (!st) return std::unexpected(st.error());
  int rc = sqlite3_step(st->get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return err_text(sqlite_message(db));
  std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(st->get(), 0) : 0;
  st->reset();
  if (rc == SQLITE_DONE)
    if (auto r = exec_script(db, "INSERT INTO schema_version (version) VALUES (0)"); !r) return r;
  const std::int64_t last = current_schema_version();
  for (; version >= 0 && version < last; ++version) {
    std::string script = kFarmMigrations[version];
    script += "UPDATE schema_version SET version = " + std::to_string(version + 1) + ";";
    if (auto r = run_in_transaction(db, script); !r) return r;
  }
  if (version == last) return run_in_transaction(db, kAfterMigrations);
  return {};
}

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
  // This farm's document, as its sync file would carry it.
  std::string text;
  std::int64_t own_animals = 0;
  {
    auto lock = lock_expected_db(state, expected);
    if (!lock) return std::unexpected(lock.error());
    auto got = sync_document_text((*lock)->get());
    if (!got) return std::unexpected(got.error());
    text = std::move(*got);
    auto animals = query_int((*lock)->get(), "SELECT COUNT(*) FROM animals");
    if (!animals) return std::unexpected(animals.error());
    own_animals = *animals;
  }
  auto doc = read_compact_document(text, DocumentPart::merge, {});
  if (!doc) return err_text(kNotSyncFile);
  std::string().swap(text);

  auto copy = open_copy(site_file);
  if (!copy) return std::unexpected(copy.error());
  sqlite3* db = copy->get();
  std::int64_t version = 0;
  if (site_file) {
    auto v = query_int(db, "SELECT version FROM schema_version");
    if (!v) return std::unexpected(v.error());
    version = *v;
  }
  if (version > current_schema_version()) return err_text(kUpdateApp);
  if (version < current_schema_version())
    if (auto r = migrate_farm(db); !r) return std::unexpected(r.error());

  // A farm without records of its own that links to another farm's copy takes
  // that farm's name and settings back (the import adopts the copy), as an
  // import into an empty farm does: its first-run settings, newer by time,
  // must not overwrite the site farm's here.
  if (site_file && own_animals == 0) {
    const nlohmann::json* id = doc->member("farmId");
    auto other = other_farm_with_records(db, id && id->is_string() ? id->get<std::string>() : std::string());
    if (!other) return std::unexpected(other.error());
    if (*other) doc->drop_settings();
  }

  MergedSiteCopy out;
  auto merged = apply_sync_document(db, *doc, true);
  if (!merged) return std::unexpected(merged.error());
  out.to_site = std::move(*merged);
  out.stats = farm_stats(db);

  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
  if (!image) return err_text(sqlite_message(db));
  out.image.assign(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
  sqlite3_free(image);

  auto copy_text = sync_document_text(db, kSiteCopyDevice);
  if (!copy_text) return std::unexpected(copy_text.error());
  auto bytes = gzip_bytes(*copy_text);
  if (!bytes) return std::unexpected(bytes.error());
  out.sync_bytes = std::move(*bytes);
  return out;
}

}  // namespace harvel
