/*
 * Turns each sync request into a call on the export, import or merge code and its result into a
 * reply. The two export commands share `sync_export_bytes`, which builds and compresses the
 * document under the database lock. The two import commands read the whole request first and meet
 * in `import_document`, so an unreadable file ends there without reaching the farm. Peeking reads
 * the head of a file and compares it with the open farm. Errors travel back as `Result` values and
 * become `Reply::error` in the handlers.
 */
#include "sync/sync_commands.h"

#include "backup/backup_names.h"
#include "backup/backup_settings.h"
#include "farms/registry.h"
#include "lib/expected_farm.h"
#include "lib/files.h"
#include "lib/sql_bridge.h"
#include "lib/time_bound.h"
#include "sync/before_sync_backup.h"
#include "sync/gzip.h"
#include "sync/site_copy.h"
#include "sync/sync_document.h"
#include "sync/sync_import.h"
#include "sync/sync_reader.h"

namespace harvel {
namespace {

using nlohmann::json;

// Returns a copy, so the reply built from it does not depend on the document's lifetime.
json member_or_null(const CompactDocument& doc, const char* key) {
  const json* value = doc.member(key);
  return value ? *value : json(nullptr);
}

// Puts the file's head beside the state of the open farm, so a caller can tell beforehand whether
// an import would need `force`.
Result<json> peek(AppState& state, const CompactDocument& doc) {
  json out = {{"farmName", member_or_null(doc, "farmName")},
              {"device", member_or_null(doc, "device")},
              {"exportedAt", member_or_null(doc, "exportedAt")},
              {"animals", member_or_null(doc, "animals")},
              {"sameFarm", false},
              {"otherFarm", false},
              {"empty", true}};
  auto lock = state.db.lock();
  if (!lock) return std::unexpected(lock.error());
  // With no farm open the file's own members are still answered, with the defaults above: not the
  // same farm, not another one, and empty.
  if (!**lock) return out;
  sqlite3* db = (*lock)->get();
  // One bound covers both queries below, and it must be made while the lock is held because it
  // works on the locked connection.
  TimeBound bound(db, Work::statement);
  auto id = bound.explained(select_rows(db, "SELECT value FROM main.settings WHERE key = ?", json::array({"syncFarmId"})));
  if (!id) return std::unexpected(id.error());
  auto count = bound.explained(query_int(db, "SELECT COUNT(*) FROM main.animals"));
  if (!count) return std::unexpected(count.error());
  // A missing row and a NULL value both mean the farm has no sync identity yet.
  bool has_id = !id->empty() && !(*id)[0]["value"].is_null();
  const json* file_id = doc.member("farmId");
  bool same = has_id && file_id && file_id->is_string() && (*id)[0]["value"] == *file_id;
  out["empty"] = *count == 0;
  out["sameFarm"] = same;
  // Matches the test by which `check_sync_document` refuses an import without `force`. A farm with
  // id A and 3 animals gives true for a file of farm B; with 0 animals it gives false, since the
  // import then adopts the file's identity.
  out["otherFarm"] = has_id && !same && *count != 0;
  return out;
}

// Checks and merges, with its backup (before_sync_backup.h), a document read
// (or refused) just before.
Result<SyncSummary> import_document(AppState& state, const Result<CompactDocument>& doc, bool force,
                                    std::optional<std::uint32_t> expected) {
  if (!doc) return std::unexpected(doc.error());
  return import_with_backup(state, *doc, force, expected);
}

// Compares resolved paths first, which also works for a target that does not exist yet.
// `equivalent` then asks the file system, and an error there counts as different files.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec) return true;
  return std::filesystem::equivalent(a, b, ec) && !ec;  // hard links too
}

// True when writing `target` would replace a file the program keeps its data in:
// a farm's file or its companions, the farm list, the backup settings, the folder's lock, or a backup
// (in the backups folder or the external one).
bool is_own_file(AppState& state, const std::filesystem::path& target) {
  std::vector<std::filesystem::path> own = {state.data_dir / kRegistryFile, state.settings_path,
                                            state.data_dir / kDataLockFile};
  std::vector<std::string> farm_files;
  for (const auto& f : load_registry(state.data_dir).farms) farm_files.push_back(f.file);
  // The open farm's file is added by itself, so it is protected even when the registry does not
  // list it.
  if (auto current = state.current_farm.lock(); current && **current) farm_files.push_back((**current)->file);
  // The empty ending is the database file itself; the others are SQLite's companions. A farm file
  // `a.db` also protects `a.db-wal`, `a.db-shm` and `a.db-journal`.
  for (const auto& file : farm_files)
    for (const char* end : {"", "-wal", "-shm", "-journal"}) own.push_back(state.data_dir / (file + end));
  for (const auto& p : own)
    if (same_file(target, p)) return true;
  if (!target.has_parent_path()) return false;
  // Every name directly in the backups folder is refused, whatever its ending.
  if (same_file(target.parent_path(), state.backup_dir)) return true;
  // The external folder may be a drive's root that holds other files too: there the
  // backups and their companions and temporary copies (every name with ".db") are refused.
  auto external = load_backup_settings(state.settings_path);
  // In the external folder `x.db-wal` is refused, while `farm.gz` may be written.
  return external && same_file(target.parent_path(), std::filesystem::path(*external)) &&
         file_name_text(target).find(".db") != std::string::npos;
}

Reply cmd_sync_export(AppState& state, const Request& req) {
  auto arg = Args(req).file_path("path");
  if (!arg) return Reply::error(arg.error());
  auto path = arg->local_path();
  if (!path) return Reply::error(path.error());
  // Tested before the export is built, because building may store a new `syncFarmId`: a refused
  // path leaves the farm unchanged.
  if (is_own_file(state, *path)) return Reply::error(kExportOverOwnFile);
  auto bytes = sync_export_bytes(state);
  if (!bytes) return Reply::error(bytes.error());
  if (auto w = write_file_atomic(*path, *bytes); !w) return Reply::error(w.error());
  // The size is that of the compressed bytes, rounded up: 1500 bytes give (1500 + 1023) / 1024 =
  // 2, so "2 KB".
  return Reply::json(json(kib_text(bytes->size())));
}

Reply cmd_sync_export_bytes(AppState& state, const Request& req) {
  auto expected = expected_farm(req);
  if (!expected) return Reply::error(expected.error());
  auto bytes = sync_export_bytes(state, *expected);
  if (!bytes) return Reply::error(bytes.error());
  return Reply::bytes(std::move(*bytes));
}

Reply cmd_sync_peek(AppState& state, const Request& req) {
  auto arg = Args(req).file_path("path");
  if (!arg) return Reply::error(arg.error());
  auto doc = read_file_document(*arg, DocumentPart::head);
  if (!doc) return Reply::error(doc.error());
  return to_reply(peek(state, *doc));
}

Reply cmd_sync_import(AppState& state, const Request& req) {
  Args args(req);
  auto path = args.file_path("path");
  if (!path) return Reply::error(path.error());
  auto force = args.boolean("force");
  if (!force) return Reply::error(force.error());
  auto expected = expected_farm(req);
  if (!expected) return Reply::error(expected.error());
  // The file is read while the arguments are evaluated, before `import_document` starts, so a slow
  // disk does not hold the database lock.
  return to_reply(import_document(state, read_file_document(*path, DocumentPart::merge), *force, *expected));
}

Reply cmd_sync_import_bytes(AppState& state, const Request& req) {
  if (!req.raw) return Reply::error(kNotSyncFile);
  auto expected = expected_farm(req);
  if (!expected) return Reply::error(expected.error());
  // Raw bytes leave no room for arguments, so `force` is given by the presence of a header.
  return to_reply(
      import_document(state, read_sync_bytes(*req.raw, DocumentPart::merge), req.has_header("x-force"), *expected));
}

// The body is the site's file; with the header "x-site-none" the site held none.
Reply cmd_sync_merge_site_copy(AppState& state, const Request& req) {
  // Unset means the site held no copy, which differs from a copy of zero bytes. When set, it is a
  // view into the request's body, so the request must outlive the merge.
  std::optional<std::string_view> file;
  if (!req.has_header("x-site-none")) {
    if (!req.raw) return Reply::error(kSiteCopyNotRaw);
    file = *req.raw;
  }
  auto expected = expected_farm(req);
  if (!expected) return Reply::error(expected.error());
  auto merged = merge_into_site_copy(state, file, *expected);
  if (!merged) return Reply::error(merged.error());
  return Reply::bytes(merged->reply_bytes());
}

// Static storage matters here: `sync_commands` hands out a span over this table, not a copy.
constexpr Command kCommands[] = {
    {"sync_export", cmd_sync_export},
    {"sync_export_bytes", cmd_sync_export_bytes},
    {"sync_peek", cmd_sync_peek},
    {"sync_import", cmd_sync_import},
    {"sync_import_bytes", cmd_sync_import_bytes},
    {"sync_merge_site_copy", cmd_sync_merge_site_copy},
};

}  // namespace

Result<CompactDocument> read_file_document(const FilePath& path, DocumentPart part) {
  auto local = path.local_path();
  if (!local) return std::unexpected(local.error());
  return read_sync_file(*local, part);
}

Result<std::string> sync_export_bytes(AppState& state, std::optional<std::uint32_t> expected) {
  auto lock = lock_expected_db(state, expected);
  if (!lock) return std::unexpected(lock.error());
  // Declared outside the block so that the time bound ends before compression, while the lock
  // lasts until the function returns.
  Result<std::string> text;
  {
    // The export writes the farm's identity and reads every table: the farm's own
    // triggers and whatever it holds must not keep it from answering.
    TimeBound bound((*lock)->get(), Work::merge);
    text = bound.explained(sync_document_text((*lock)->get()));
  }
  if (!text) return std::unexpected(text.error());
  return gzip_bytes(*text);
}

std::span<const Command> sync_commands() { return kCommands; }

}  // namespace harvel
