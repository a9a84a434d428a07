// Two copies of one farm in the front end's engine that each made zone Est and
// feed type Orge: once they have met, an exchange with no edit on either side
// reports nothing, in both directions, whichever copy's uids sort first.
import { describe, expect, it } from 'vitest';
import { browserDb } from '../engine/browserDb';
import { migrate } from '../../data/migrate';
import { exportJson } from './syncDocument';
import { importJson } from './syncMerge';

async function copy() {
  const db = await browserDb();
  await migrate(db);
  return db.raw;
}

type Raw = Awaited<ReturnType<typeof copy>>;

function send(from: Raw, to: Raw) {
  const doc = JSON.parse(JSON.stringify(exportJson(from))) as Record<string, unknown>;
  const { added, updated, deleted, renamed } = importJson(to, doc, false);
  return [added, updated, deleted, renamed];
}

function makeEstAndOrge(db: Raw, tag: string, code: string) {
  db.run(
    `INSERT INTO zones (name, uid) VALUES ('Est', 'zone-${tag}');` +
      `INSERT INTO feed_types (name, unit, uid) VALUES ('Orge', 'kg', 'feed-${tag}');` +
      `INSERT INTO animals (code, sex, origin, entry_date, zone_id, uid) VALUES ('${code}', 'F', 'initial', '2024-01-01', (SELECT id FROM zones WHERE name = 'Est'), 'animal-${tag}');` +
      `INSERT INTO feed_moves (type_id, date, kind, qty, uid) VALUES ((SELECT id FROM feed_types WHERE name = 'Orge'), '2024-03-01', 'in', 100, 'move-${tag}');`,
  );
}

describe('two copies that have met', () => {
  it.each([
    ['a', 'b'],
    ['b', 'a'],
  ])("report nothing on an idle exchange (A's uids end in %s)", async (aTag, bTag) => {
    const a = await copy();
    const b = await copy();
    a.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', 'f00000000000000000000001')");
    send(a, b); // b starts empty and takes a's identity
    makeEstAndOrge(a, aTag, 'S-0001');
    makeEstAndOrge(b, bTag, 'S-0002');
    send(a, b);
    send(b, a);
    expect(a.exec('SELECT COUNT(*) FROM zones')[0]!.values).toEqual([[1]]);
    for (let round = 0; round < 2; round++) {
      expect([send(a, b), send(b, a)]).toEqual([
        [0, 0, 0, []],
        [0, 0, 0, []],
      ]);
    }
  });
});

describe('codes of another farm', () => {
  it('renames only the incoming codes that clash, above every code of the farm and of the file', async () => {
    const farm = await copy();
    farm.run(
      "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2024-01-01'), ('S-0002', 'M', 'initial', '2024-01-01')",
    );
    const count = 400;
    const rows = Array.from({ length: count }, (_, i) => [`S-${String(i + 1).padStart(4, '0')}`, 'F', 'initial', '2020-01-01', `u${i + 1}`, 5]);
    const doc = {
      format: 'morva-farm-sync',
      formatVersion: 1,
      schema: Number(farm.exec('SELECT version FROM schema_version')[0]!.values[0]![0]),
      farmId: 'b'.repeat(24),
      tables: { animals: { cols: ['code', 'sex', 'origin', 'entry_date', 'uid', 'mtime'], rows } },
    };
    const summary = importJson(farm, doc, false);
    expect(summary.added).toBe(count);
    expect(summary.renamed).toEqual(['S-0001 \u2192 S-0401', 'S-0002 \u2192 S-0402']);
    expect(farm.exec("SELECT code FROM animals WHERE uid IN ('u1', 'u2', 'u3') ORDER BY uid")[0]!.values).toEqual([['S-0401'], ['S-0402'], ['S-0003']]);
  });
});
