// Migration 10: the sync layer. Every synced row carries `uid` (its identity
// across copies of a farm) and `mtime` (Unix milliseconds of its last change),
// kept by triggers whatever code writes the row; deletions leave tombstones.
// Each trigger stands on one line so that the script splitter keeps it whole.

/** Current time in Unix milliseconds; one value per statement step. */
export const NOW_MS = "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)";
/** 32 lower-case hexadecimal characters, fresh for each row. */
export const NEW_UID = 'lower(hex(randomblob(16)))';

/** The synced tables, in the fixed order that migration 10 and the sync files use. */
export const syncedTables = [
  'purchases',
  'lambings',
  'animals',
  'weights',
  'sales',
  'treatment_types',
  'treatments',
  'treatment_animals',
  'expenses',
  'incomes',
  'audit_log',
  'lessons',
  'lesson_slides',
  'feed_types',
  'feed_moves',
  'zones',
] as const;

export type SyncedTable = (typeof syncedTables)[number];

const UNLOCKED_SAME_MTIME = 'NEW.mtime IS OLD.mtime AND NOT EXISTS (SELECT 1 FROM sync_lock)';
/** The time of an edit: now, but always after the version it edits, whatever the clock says. */
const NEXT_MTIME = `max(${NOW_MS}, COALESCE(OLD.mtime, 0) + 1)`;

function tableStatements(t: SyncedTable): string[] {
  return [
    `ALTER TABLE ${t} ADD COLUMN uid TEXT`,
    `ALTER TABLE ${t} ADD COLUMN mtime INTEGER`,
    // Existing rows are filled before the triggers exist: no tombstones, no extra updates.
    `UPDATE ${t} SET uid = ${NEW_UID}, mtime = ${NOW_MS}`,
    `CREATE UNIQUE INDEX idx_${t}_uid ON ${t}(uid)`,
    `CREATE TRIGGER ${t}_sync_ins AFTER INSERT ON ${t} FOR EACH ROW WHEN NEW.uid IS NULL OR NEW.mtime IS NULL BEGIN UPDATE ${t} SET uid = COALESCE(uid, ${NEW_UID}), mtime = COALESCE(mtime, ${NOW_MS}) WHERE rowid = NEW.rowid; END`,
    `CREATE TRIGGER ${t}_sync_upd AFTER UPDATE ON ${t} FOR EACH ROW WHEN ${UNLOCKED_SAME_MTIME} BEGIN UPDATE ${t} SET mtime = ${NOW_MS} WHERE rowid = NEW.rowid; END`,
    `CREATE TRIGGER ${t}_sync_del AFTER DELETE ON ${t} FOR EACH ROW WHEN OLD.uid IS NOT NULL BEGIN INSERT OR REPLACE INTO sync_tombstones (tbl, uid, mtime) VALUES ('${t}', OLD.uid, ${NOW_MS}); END`,
  ];
}

/** The statements of migration 10, in order. */
export function syncLayerStatements(): string[] {
  return [
    'CREATE TABLE sync_tombstones (tbl TEXT NOT NULL, uid TEXT NOT NULL, mtime INTEGER NOT NULL, PRIMARY KEY (tbl, uid))',
    'CREATE TABLE sync_alias (tbl TEXT NOT NULL, other_uid TEXT NOT NULL, local_uid TEXT NOT NULL, PRIMARY KEY (tbl, other_uid))',
    'CREATE TABLE sync_lock (k INTEGER)',
    'ALTER TABLE settings ADD COLUMN mtime INTEGER',
    `UPDATE settings SET mtime = ${NOW_MS}`,
    `CREATE TRIGGER settings_sync_ins AFTER INSERT ON settings FOR EACH ROW WHEN NEW.mtime IS NULL BEGIN UPDATE settings SET mtime = ${NOW_MS} WHERE rowid = NEW.rowid; END`,
    `CREATE TRIGGER settings_sync_upd AFTER UPDATE ON settings FOR EACH ROW WHEN ${UNLOCKED_SAME_MTIME} BEGIN UPDATE settings SET mtime = ${NOW_MS} WHERE rowid = NEW.rowid; END`,
    ...syncedTables.flatMap(tableStatements),
  ];
}

/** Migration 10 as one script: statements joined by a semicolon and a line break. */
export function syncLayerScript(): string {
  return `${syncLayerStatements().join(';\n')};\n`;
}

/**
 * The columns whose change makes an edit, per table: every column but `mtime`,
 * `updated_at` (the edit's own bookkeeping) and a feed type's `auto_until`
 * (the automatic booking's, which is no edit of the type).
 */
export const editColumns: Readonly<Record<'settings' | SyncedTable, readonly string[]>> = {
  settings: ['key', 'value'],
  purchases: ['id', 'date', 'source', 'total_price', 'notes', 'created_at', 'uid'],
  lambings: ['id', 'ewe_id', 'sire_id', 'date', 'born_alive', 'stillborn', 'notes', 'created_at', 'uid'],
  animals: [
    'id', 'code', 'ear_tag', 'name', 'sex', 'breed', 'birth_date', 'birth_date_estimated', 'dam_id', 'sire_id', 'origin',
    'entry_date', 'purchase_id', 'purchase_price', 'lambing_id', 'birth_weight', 'status', 'status_date', 'status_reason',
    'photo', 'notes', 'created_at', 'is_breeder', 'separated_date', 'zone_id', 'uid',
  ],
  weights: ['id', 'animal_id', 'date', 'kg', 'uid'],
  sales: ['id', 'animal_id', 'date', 'buyer', 'weight', 'price', 'notes', 'uid'],
  treatment_types: ['id', 'name', 'kind', 'notes', 'active', 'uid'],
  treatments: ['id', 'date', 'type_id', 'dose', 'cost', 'next_date', 'notes', 'created_at', 'zone_name', 'uid'],
  treatment_animals: ['treatment_id', 'animal_id', 'uid'],
  expenses: ['id', 'date', 'category', 'amount', 'notes', 'receipt', 'source_type', 'source_id', 'created_at', 'uid'],
  incomes: ['id', 'date', 'category', 'amount', 'notes', 'source_type', 'source_id', 'created_at', 'uid'],
  audit_log: ['id', 'ts', 'action', 'entity', 'entity_id', 'details', 'uid'],
  lessons: ['id', 'title', 'subtitle', 'icon', 'created_at', 'uid'],
  lesson_slides: ['id', 'lesson_id', 'sort', 'title', 'stage', 'body', 'tip', 'art', 'photo', 'uid'],
  feed_types: ['id', 'name', 'unit', 'kg_per_unit', 'min_stock', 'notes', 'active', 'rate_qty', 'rate_period', 'uid'],
  feed_moves: [
    'id', 'type_id', 'date', 'kind', 'qty', 'unit_price', 'total', 'supplier', 'notes', 'created_at', 'auto', 'initial', 'uid',
  ],
  zones: ['id', 'name', 'capacity', 'notes', 'created_at', 'uid'],
};

/**
 * True in a trigger when the update changed a value of the row. Compared byte
 * for byte: a name written in other capitals is a change, whatever the column's collation.
 */
function valueChanged(t: 'settings' | SyncedTable): string {
  const cols = editColumns[t];
  return `(${cols.map((c) => `OLD.${c} COLLATE BINARY`).join(', ')}) IS NOT (${cols.map((c) => `NEW.${c}`).join(', ')})`;
}

/**
 * The update triggers that every farm gets after its migrations, in place of
 * those of migration 10. An update that changes no value keeps the row's time,
 * so a Save of an untouched form (or any rewrite) cannot outrank the other
 * copy's edit at the next merge. A clock behind the row's `mtime` (set wrong,
 * or behind another copy's) must not stamp an edit older than the version it
 * replaces, or the next merge would undo it. Safe to run at every opening.
 */
export function syncUpdateTriggerStatements(): string[] {
  return (['settings', ...syncedTables] as const).flatMap((t) => [
    `DROP TRIGGER IF EXISTS ${t}_sync_upd`,
    `CREATE TRIGGER ${t}_sync_upd AFTER UPDATE ON ${t} FOR EACH ROW WHEN ${UNLOCKED_SAME_MTIME} AND ${valueChanged(t)} BEGIN UPDATE ${t} SET mtime = ${NEXT_MTIME} WHERE rowid = NEW.rowid; END`,
  ]);
}
