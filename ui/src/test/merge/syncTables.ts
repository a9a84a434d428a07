// The synced tables in their fixed order, with the columns that refer to other
// rows, the tables matched by name and the values that must stay unique: the
// one list that the front end's export and merge walk, as the host's does.
// Only tests reach those (see syncMerge.ts).

export interface RefColumn {
  column: string;
  parent: string;
  /** The row cannot stand without its parent. */
  required: boolean;
}

export interface SyncedTable {
  name: string;
  refs: readonly RefColumn[];
  /** Matched by `name` when the other copy's uid is unknown here. */
  nameKeyed: boolean;
  /** Unique columns, renamed on a clash, in this order. */
  clashes: readonly string[];
}

const ref = (column: string, parent: string, required = false): RefColumn => ({ column, parent, required });
const animalRequired = [ref('animal_id', 'animals', true)];
const table = (name: string, refs: readonly RefColumn[] = [], clashes: readonly string[] = []): SyncedTable => ({
  name,
  refs,
  nameKeyed: clashes.includes('name'),
  clashes,
});

export const SYNCED_TABLES: readonly SyncedTable[] = [
  table('zones', [], ['name']),
  table('purchases'),
  table('treatment_types', [], ['name']),
  table('feed_types', [], ['name']),
  table('lessons'),
  table(
    'animals',
    [ref('dam_id', 'animals'), ref('sire_id', 'animals'), ref('purchase_id', 'purchases'), ref('lambing_id', 'lambings'), ref('zone_id', 'zones')],
    ['code', 'ear_tag'],
  ),
  table('lambings', [ref('ewe_id', 'animals', true), ref('sire_id', 'animals')]),
  table('weights', animalRequired),
  table('sales', animalRequired),
  table('treatments', [ref('type_id', 'treatment_types', true)]),
  table('treatment_animals', [ref('treatment_id', 'treatments', true), ref('animal_id', 'animals', true)]),
  table('feed_moves', [ref('type_id', 'feed_types', true)]),
  table('expenses'),
  table('incomes'),
  table('lesson_slides', [ref('lesson_id', 'lessons', true)]),
  table('audit_log'),
];

export function findSyncedTable(name: string): SyncedTable | undefined {
  return SYNCED_TABLES.find((t) => t.name === name);
}

/**
 * Whether the rows of `table` count in the totals a sync reports: the farm's
 * records do; the audit log, which every import adds to, does not.
 */
export function countsInSummary(table: string): boolean {
  return table !== 'audit_log';
}

/** The table that a money entry's `source_id` names, by its `source_type`. */
export function sourceTableFor(table: string, sourceType: string): string | null {
  if (table === 'incomes') return sourceType === 'sale' ? 'sales' : null;
  if (table === 'expenses') {
    if (sourceType === 'purchase') return 'purchases';
    if (sourceType === 'treatment') return 'treatments';
    if (sourceType === 'feed') return 'feed_moves';
  }
  return null;
}

/** Settings that each copy keeps for itself: they neither leave nor arrive. */
export function isLocalSetting(key: string): boolean {
  return key.startsWith('sync') || key === 'lambAlertsHidden';
}

/** An SQL identifier in double quotes. */
export function quoteIdent(name: string): string {
  return `"${name.replaceAll('"', '""')}"`;
}
