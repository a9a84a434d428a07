/*
 * Pairs fixed keys with the failure texts as this build and this system word them. The host's own
 * texts come from the constants its other modules share, while those of SQLite and the system are
 * asked for at run time. The text for a broken reference is got by provoking that failure in a
 * throwaway in-memory database.
 */
#include "app/error_texts.h"

#include <cerrno>
#include <cstring>

#include <sqlite3.h>

#include "app/startup.h"
#include "backup/db_copy.h"
#include "backup/restore.h"
#include "farms/farm_commands.h"
#include "lib/expected_farm.h"
#include "lib/sqlite.h"
#include "lib/time_bound.h"
#include "sync/site_copy.h"
#include "sync/sync_reader.h"
#include "sync/sync_values.h"

namespace harvel {
namespace {

// SQLite's text for a broken reference, taken from SQLite itself.
std::string foreign_key_text() {
  auto db = open_db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return db.error();
  auto r = exec_script(db->get(),
                       "PRAGMA foreign_keys = ON; CREATE TABLE p (id INTEGER PRIMARY KEY);"
                       "CREATE TABLE c (p INTEGER REFERENCES p(id)); INSERT INTO c VALUES (1);");
  // Success means the reference was not enforced; the entry then says so.
  return r ? std::string("no failure") : r.error();
}

}  // namespace

std::vector<NamedText> error_texts() {
  // strerror words its texts by the process's locale, so the last three entries can vary with it.
  return {
      {"secondCopy", kSecondCopy},
      {"folderUnwritable", kFolderUnwritable},
      {"farmFileMissing", kFarmFileMissing},
      {"farmFileEmpty", kFarmFileEmpty},
      {"notFarmDatabase", kNotFarmDatabase},
      {"restoreNoSafetyCopy", kRestoreNoSafetyCopy},
      {"backupGone", kBackupGone},
      {"integrityCheck", kIntegrityCheck},
      {"notSyncFile", kNotSyncFile},
      {"updateApp", kUpdateApp},
      {"updateOther", kUpdateOther},
      {"otherFarm", kOtherFarm},
      {"farmChanged", kFarmChanged},
      {"tooLong", kTooLong},
      {"siteCopyDamaged", kSiteCopyDamaged},
      {"badSyncValue", kBadSyncValue},
      {"notADatabase", sqlite3_errstr(SQLITE_NOTADB)},
      {"malformed", sqlite3_errstr(SQLITE_CORRUPT)},
      {"diskFull", sqlite3_errstr(SQLITE_FULL)},
      {"readOnlyDatabase", sqlite3_errstr(SQLITE_READONLY)},
      {"foreignKey", foreign_key_text()},
      {"noSpace", std::strerror(ENOSPC)},
      {"readOnlyFileSystem", std::strerror(EROFS)},
      {"permissionDenied", std::strerror(EACCES)},
  };
}

}  // namespace harvel
