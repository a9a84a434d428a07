// The host's failure texts that the front end words, by name: its own, then
// SQLite's and the system's as it passes them on. `harvel-devhost
// --error-texts` prints the host's table; a test keeps the two the same.
export const HOST_TEXTS = {
  secondCopy: 'another copy of Harvel Farm is already using the data folder ',
  folderUnwritable: 'cannot create or write the folder ',
  farmFileMissing: 'farm file missing: ',
  farmFileEmpty: 'farm file empty: ',
  notFarmDatabase: 'not a farm database: ',
  restoreNoSafetyCopy:
    'restore refused, the farm is unchanged: no safety copy of it could be made; free some space or allow writing in ',
  backupGone: 'this backup no longer exists',
  integrityCheck: 'integrity_check: ',
  notSyncFile: 'NOT_SYNC_FILE',
  updateApp: 'UPDATE_APP',
  updateOther: 'UPDATE_OTHER',
  otherFarm: 'OTHER_FARM',
  farmChanged: 'FARM_CHANGED',
  tooLong: 'TOO_LONG',
  siteCopyDamaged: 'SITE_COPY_DAMAGED',
  badSyncValue: 'NOT_SYNC_FILE: a value no form would store, in ',
  notADatabase: 'file is not a database',
  malformed: 'database disk image is malformed',
  diskFull: 'database or disk is full',
  readOnlyDatabase: 'attempt to write a readonly database',
  foreignKey: 'FOREIGN KEY constraint failed',
  noSpace: 'No space left on device',
  readOnlyFileSystem: 'Read-only file system',
  permissionDenied: 'Permission denied',
} as const;

export type HostTextName = keyof typeof HOST_TEXTS;
