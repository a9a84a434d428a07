// The farm database schema as its ordered migrations, kept as plain data so
// that other tools (the host's tests among them) can replay the same SQL.
// Migrations are only ever appended: the column order they produce is part
// of the sync file format.
import { syncLayerScript } from './syncLayer';

export interface Migration {
  version: number;
  /** One script; statements end with a semicolon and a line break. */
  script: string;
  /** The script cut into its statements, as `migrate` sends them. */
  statements: readonly string[];
}

const NOW_LOCAL = "(datetime('now','localtime'))";

const scripts: readonly string[] = [
  // 1: the register, money and audit tables.
  `
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT
);
CREATE TABLE purchases (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  source TEXT,
  total_price REAL NOT NULL DEFAULT 0,
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE TABLE lambings (
  id INTEGER PRIMARY KEY,
  ewe_id INTEGER NOT NULL REFERENCES animals(id),
  sire_id INTEGER REFERENCES animals(id),
  date TEXT NOT NULL,
  born_alive INTEGER NOT NULL DEFAULT 0,
  stillborn INTEGER NOT NULL DEFAULT 0,
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE TABLE animals (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  ear_tag TEXT UNIQUE,
  name TEXT,
  sex TEXT NOT NULL CHECK (sex IN ('F','M')),
  breed TEXT,
  birth_date TEXT,
  birth_date_estimated INTEGER NOT NULL DEFAULT 0,
  dam_id INTEGER REFERENCES animals(id),
  sire_id INTEGER REFERENCES animals(id),
  origin TEXT NOT NULL CHECK (origin IN ('initial','purchased','born')),
  entry_date TEXT NOT NULL,
  purchase_id INTEGER REFERENCES purchases(id),
  purchase_price REAL,
  lambing_id INTEGER REFERENCES lambings(id),
  birth_weight REAL,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active','sold','dead','culled')),
  status_date TEXT,
  status_reason TEXT,
  photo TEXT,
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL},
  updated_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE INDEX idx_animals_status ON animals(status);
CREATE INDEX idx_animals_dam ON animals(dam_id);
CREATE TABLE weights (
  id INTEGER PRIMARY KEY,
  animal_id INTEGER NOT NULL REFERENCES animals(id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  kg REAL NOT NULL
);
CREATE TABLE sales (
  id INTEGER PRIMARY KEY,
  animal_id INTEGER NOT NULL REFERENCES animals(id),
  date TEXT NOT NULL,
  buyer TEXT,
  weight REAL,
  price REAL NOT NULL DEFAULT 0,
  notes TEXT
);
CREATE TABLE treatment_types (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  kind TEXT NOT NULL DEFAULT 'vaccine' CHECK (kind IN ('vaccine','medicine','deworming','other')),
  notes TEXT,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE treatments (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  type_id INTEGER NOT NULL REFERENCES treatment_types(id),
  dose TEXT,
  cost REAL NOT NULL DEFAULT 0,
  next_date TEXT,
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE TABLE treatment_animals (
  treatment_id INTEGER NOT NULL REFERENCES treatments(id) ON DELETE CASCADE,
  animal_id INTEGER NOT NULL REFERENCES animals(id),
  PRIMARY KEY (treatment_id, animal_id)
);
CREATE TABLE expenses (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  category TEXT NOT NULL,
  amount REAL NOT NULL,
  notes TEXT,
  receipt TEXT,
  source_type TEXT,
  source_id INTEGER,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE INDEX idx_expenses_date ON expenses(date);
CREATE TABLE incomes (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  category TEXT NOT NULL,
  amount REAL NOT NULL,
  notes TEXT,
  source_type TEXT,
  source_id INTEGER,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE TABLE audit_log (
  id INTEGER PRIMARY KEY,
  ts TEXT NOT NULL DEFAULT ${NOW_LOCAL},
  action TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id INTEGER,
  details TEXT
);
`,
  // 2: breeding rams.
  `
ALTER TABLE animals ADD COLUMN is_breeder INTEGER NOT NULL DEFAULT 0;
`,
  // 3: separation of lambs from their mothers.
  `
ALTER TABLE animals ADD COLUMN separated_date TEXT;
`,
  // 4: training lessons.
  `
CREATE TABLE lessons (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  subtitle TEXT,
  icon TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE TABLE lesson_slides (
  id INTEGER PRIMARY KEY,
  lesson_id INTEGER NOT NULL REFERENCES lessons(id) ON DELETE CASCADE,
  sort INTEGER NOT NULL DEFAULT 0,
  title TEXT NOT NULL,
  stage TEXT,
  body TEXT,
  tip TEXT,
  art TEXT,
  photo TEXT
);
CREATE INDEX idx_lesson_slides ON lesson_slides(lesson_id, sort);
`,
  // 5: feed stock.
  `
CREATE TABLE feed_types (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  unit TEXT NOT NULL DEFAULT 'kg',
  kg_per_unit REAL,
  min_stock REAL,
  notes TEXT,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE feed_moves (
  id INTEGER PRIMARY KEY,
  type_id INTEGER NOT NULL REFERENCES feed_types(id),
  date TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('in','out','adjust')),
  qty REAL NOT NULL,
  unit_price REAL,
  total REAL,
  supplier TEXT,
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
CREATE INDEX idx_feed_moves ON feed_moves(type_id, date);
`,
  // 6: automatic feed consumption.
  `
ALTER TABLE feed_types ADD COLUMN rate_qty REAL;
ALTER TABLE feed_types ADD COLUMN rate_period TEXT;
ALTER TABLE feed_types ADD COLUMN auto_until TEXT;
ALTER TABLE feed_moves ADD COLUMN auto INTEGER NOT NULL DEFAULT 0;
`,
  // 7: opening stock of a feed type.
  `
ALTER TABLE feed_moves ADD COLUMN initial INTEGER NOT NULL DEFAULT 0;
`,
  // 8: zones.
  `
CREATE TABLE zones (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  capacity INTEGER,
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT ${NOW_LOCAL}
);
ALTER TABLE animals ADD COLUMN zone_id INTEGER REFERENCES zones(id);
CREATE INDEX idx_animals_zone ON animals(zone_id);
`,
  // 9: treatments given by zone.
  `
ALTER TABLE treatments ADD COLUMN zone_name TEXT;
`,
  // 10: the sync layer.
  syncLayerScript(),
];

/**
 * Cuts a script after every semicolon followed by white space that holds a
 * line break; a semicolon inside a one-line trigger body is left alone.
 */
export function splitScript(script: string): string[] {
  return script
    .split(/;\s*\n/)
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0);
}

export const migrations: readonly Migration[] = scripts.map((script, i) => ({
  version: i + 1,
  script,
  statements: splitScript(script),
}));

export const SCHEMA_VERSION = migrations.length;

/**
 * Indexes that the screens need on a large farm. They are not a schema
 * version (sync files require equal versions) and are made with IF NOT
 * EXISTS after the migrations.
 */
export const farmIndexes: readonly string[] = [
  'CREATE INDEX IF NOT EXISTS idx_lambings_ewe ON lambings(ewe_id, date)',
  'CREATE INDEX IF NOT EXISTS idx_lambings_date ON lambings(date)',
  'CREATE INDEX IF NOT EXISTS idx_sales_animal ON sales(animal_id)',
  'CREATE INDEX IF NOT EXISTS idx_sales_date ON sales(date)',
  'CREATE INDEX IF NOT EXISTS idx_treatment_animals_animal ON treatment_animals(animal_id)',
  'CREATE INDEX IF NOT EXISTS idx_incomes_date ON incomes(date)',
  'CREATE INDEX IF NOT EXISTS idx_weights_animal ON weights(animal_id, date)',
  'CREATE INDEX IF NOT EXISTS idx_animals_sire ON animals(sire_id)',
  // Covering indexes: the figures' sums and per-ewe totals read them alone,
  // without a lookup in the table for every row.
  'CREATE INDEX IF NOT EXISTS idx_lambings_ewe_totals ON lambings(ewe_id, date, born_alive, stillborn)',
  'CREATE INDEX IF NOT EXISTS idx_sales_animal_price ON sales(animal_id, price)',
  'CREATE INDEX IF NOT EXISTS idx_animals_dam_status ON animals(dam_id, status)',
  'CREATE INDEX IF NOT EXISTS idx_expenses_date_amount ON expenses(date, category, amount)',
  'CREATE INDEX IF NOT EXISTS idx_incomes_date_amount ON incomes(date, amount)',
];
