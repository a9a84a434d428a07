// The host's commands by name, with the arguments each takes and the value it
// answers: the host's command table, its dialog service, and the commands the
// host adds next. `invoke` is typed by this map, so a misspelt name or a wrong
// argument fails to compile. A new host service adds its entries here.

/** A reference to the row id inserted by an earlier statement of the same batch. */
export interface RowRef {
  $ref: number;
}

/** One SQL parameter; booleans, arrays and objects are mapped the way the host maps them. */
export type SqlParam =
  | null
  | undefined
  | boolean
  | number
  | string
  | RowRef
  | readonly unknown[]
  | { readonly [key: string]: unknown };

/** A column value as the host answers it. */
export type SqlValue = null | number | string;

export type RowObject = Record<string, SqlValue>;

export interface Stmt {
  sql: string;
  params?: readonly SqlParam[] | null;
}

export interface ExecResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** One farm as `list_farms` gives it. */
export interface FarmInfo {
  id: number;
  name: string;
  file: string;
  animals: number;
  ewes: number;
  current: boolean;
  last: boolean;
}

/** One backup file, newest first in a list. `path` is what a restore takes back. */
export interface BackupEntry {
  name: string;
  path: string;
  size: number;
  /** "aside": a farm file that a failed restore kept aside, offered by the picker. */
  location: 'internal' | 'external' | 'aside';
}

/** The installation's folders; `externalDir` is null while none is chosen. */
export interface AppPaths {
  dataDir: string;
  backupDir: string;
  externalDir: string | null;
}

/** What a sync file holds, as `sync_peek` reads it. */
export interface SyncPeek {
  farmName: unknown;
  device: unknown;
  exportedAt: unknown;
  animals: unknown;
  sameFarm: boolean;
  otherFarm: boolean;
  empty: boolean;
}

/** The counts of one import. */
export interface SyncSummary {
  added: number;
  updated: number;
  deleted: number;
  /** Deletions of rows this farm does not hold, recorded so that they reach the other copies. */
  recorded: number;
  renamed: string[];
  farmName: string;
  device: string;
  exportedAt: string;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  /** Choose a folder instead of a file. */
  directory?: boolean;
  /** Several files; the answer is then an array. */
  multiple?: boolean;
  /** The page's texts of the accept and cancel buttons, in that order. */
  localized?: { labels: string[]; rtl: boolean };
}

export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  /** The page's texts of the accept and cancel buttons, in that order. */
  localized?: { labels: string[]; rtl: boolean };
}

export type MessageKind = 'info' | 'warning' | 'error';
export type MessageButtons = 'Ok' | 'OkCancel' | 'YesNo' | 'YesNoCancel' | string[];

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  buttons?: MessageButtons;
  /**
   * The page's language: the texts shown on the buttons, in their order, and
   * a right-to-left box. The answer stays the button's own name ("Yes").
   */
  localized?: { labels: string[]; rtl: boolean };
}

type Sql = { sql: string; params: readonly SqlParam[] };

/**
 * The farm a change was started on: the host refuses the command with
 * FARM_CHANGED when another farm is open (the bytes forms send it as the
 * header `x-expect-farm`).
 */
type Bound = { expectFarm?: number };

/** Where the host keeps the site token: the credential store, or its memory until the program ends. */
export type TokenPlace = 'keyring' | 'memory';

/**
 * Every command: `args` is what it takes (undefined: nothing), `result` what
 * it answers. Raw bytes travel as a Uint8Array both ways.
 */
export interface HostCommands {
  // SQL bridge
  db_execute: { args: Sql & Bound; result: ExecResult };
  db_select: { args: Sql; result: RowObject[] };
  db_batch: { args: { stmts: readonly Sql[] } & Bound; result: ExecResult[] };
  // farms
  list_farms: { args: undefined; result: FarmInfo[] };
  add_farm: { args: { name: string }; result: number };
  rename_farm: { args: { id: number; name: string }; result: null };
  open_farm: { args: { id: number }; result: null };
  close_farm: { args: undefined; result: null };
  // backups
  backup_now: { args: undefined; result: string };
  list_backups: { args: undefined; result: BackupEntry[] };
  restore_backup: { args: { path: string } & Bound; result: string };
  get_paths: { args: undefined; result: AppPaths };
  set_external_dir: { args: { dir: string | null }; result: null };
  /** The backups of a farm that is not open (one that failed to open). */
  list_farm_backups: { args: { id: number }; result: BackupEntry[] };
  restore_farm_backup: { args: { id: number; path: string }; result: string };
  // sync files; the `_bytes` forms carry the file itself (import: header x-force to force)
  sync_export: { args: { path: string }; result: string };
  sync_export_bytes: { args: Bound | undefined; result: Uint8Array };
  sync_peek: { args: { path: string }; result: SyncPeek };
  sync_import: { args: { path: string; force: boolean } & Bound; result: SyncSummary };
  sync_import_bytes: { args: Uint8Array; result: SyncSummary };
  // the site sync's merge of the open farm into the site's copy (body: the site's file; header
  // x-site-none when the site holds none); answers `siteCopyReply` bytes
  sync_merge_site_copy: { args: Uint8Array; result: Uint8Array };
  // the site token in the credential store (memory only when no store answers)
  token_get: { args: undefined; result: { token: string | null; place: TokenPlace } };
  token_set: { args: { token: string }; result: { place: TokenPlace } };
  token_clear: { args: undefined; result: null };
  // the dialog service; each answers null when cancelled
  'plugin:dialog|open': { args: OpenOptions; result: string | string[] | null };
  'plugin:dialog|save': { args: SaveOptions; result: string | null };
  /** The label of the button pressed. */
  'plugin:dialog|message': { args: MessageOptions & { message: string }; result: string };
}

export type HostCommand = keyof HostCommands;
export type ArgsOf<C extends HostCommand> = HostCommands[C]['args'];
export type ResultOf<C extends HostCommand> = HostCommands[C]['result'];

/** JSON replacer for values sent to the host: a byte array travels as the array of its numbers. */
export function bytesAsArrays(_key: string, value: unknown): unknown {
  return value instanceof Uint8Array ? Array.from(value) : value;
}
