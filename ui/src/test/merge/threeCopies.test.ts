// Three copies of one farm in the front end's engine, their clocks a day ahead and
// 27 years behind, edit the same ewes between exchanges. An edit stamps
// max(its clock, the row's time + 1), as the farm's triggers do, so two copies that
// both change a row after taking a fast copy's version stamp it alike: every copy
// must still end with the same rows.
import { describe, expect, it } from 'vitest';
import { browserDb, type BrowserDb } from '../engine/browserDb';
import { migrate } from '../../data/migrate';
import { exportJson } from './syncDocument';
import { importJson } from './syncMerge';

const DAY = 86_400_000;
const START = 1_700_000_000_000;
const SKEWS = [0, DAY, -27 * 365 * DAY];
const UIDS = ['e1', 'e2', 'e3', 'e4'];

/** A small seeded random source (mulberry32). */
function random(seed: number) {
  let a = seed;
  return (n: number) => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return Math.floor((((t ^ (t >>> 14)) >>> 0) / 4294967296) * n);
  };
}

async function threeCopies(seed: number) {
  const pick = random(seed);
  const copies: BrowserDb[] = [];
  for (let i = 0; i < 3; i++) {
    const db = await browserDb();
    await migrate(db);
    copies.push(db);
  }
  copies[0]!.raw.run(
    "INSERT INTO zones (name, uid, mtime) VALUES ('Nord', 'zn', 1000), ('Sud', 'zs', 1000);" +
      UIDS.map((uid, i) => `INSERT INTO animals (code, sex, origin, entry_date, uid, mtime) VALUES ('S-000${i + 1}', 'F', 'initial', '2024-01-01', '${uid}', 1000);`).join(''),
  );
  let now = 0;
  const send = (from: number, to: number) => {
    const doc = JSON.parse(JSON.stringify(exportJson(copies[from]!.raw))) as Record<string, unknown>;
    importJson(copies[to]!.raw, doc, false);
  };
  const edit = (i: number, uid: string, change: string) => {
    now += 1 + pick(40);
    const clock = START + now + SKEWS[i]!;
    copies[i]!.raw.run(`UPDATE animals SET ${change}, mtime = max(${clock}, mtime + 1) WHERE uid = '${uid}'`);
  };
  const rows = (i: number) =>
    copies[i]!.raw.exec(
      'SELECT a.uid, a.name, a.notes, a.status, z.uid AS zone, a.mtime FROM animals a LEFT JOIN zones z ON z.id = a.zone_id ORDER BY a.uid',
    )[0]?.values;
  const agree = () => JSON.stringify(rows(0)) === JSON.stringify(rows(1)) && JSON.stringify(rows(0)) === JSON.stringify(rows(2));
  send(0, 1);
  send(0, 2);
  return { pick, send, edit, rows, agree };
}

describe('three copies with skewed clocks', () => {
  it('agree on one of two versions stamped alike', async () => {
    const c = await threeCopies(1);
    c.edit(1, 'e1', "notes = 'weighed'");
    c.send(1, 0);
    c.send(1, 2);
    c.edit(0, 'e1', "notes = 'limps'");
    c.edit(2, 'e1', "status = 'sold'");
    expect(c.rows(0)![0]![5]).toBe(c.rows(2)![0]![5]);
    for (let leg = 0; leg < 18; leg++) c.send(leg % 3, (leg + 1) % 3);
    expect(c.agree()).toBe(true);
    // The versions first differ at `notes`, where C's (still B's 'weighed') comes after 'limps'.
    expect(c.rows(0)![0]!.slice(2, 4)).toEqual(['weighed', 'sold']);
  });

  it.each([3, 8, 13, 21, 34, 55, 89])('end identical after random edits, seed %i', async (seed) => {
    const c = await threeCopies(seed);
    const randomEdit = (i: number) => {
      const uid = UIDS[c.pick(4)]!;
      const n = `${seed}-${c.pick(1e6)}`;
      const changes = [`name = 'n${n}'`, `notes = 'note ${n}'`, `status = '${c.pick(2) ? 'sold' : 'active'}'`, `zone_id = (SELECT id FROM zones WHERE uid = '${c.pick(2) ? 'zn' : 'zs'}')`];
      c.edit(i, uid, changes[c.pick(4)]!);
    };
    for (let round = 0; round < 10; round++) {
      const lead = c.pick(3);
      randomEdit(lead);
      randomEdit(lead);
      c.send(lead, (lead + 1) % 3);
      c.send(lead, (lead + 2) % 3);
      for (let i = 0; i < 3; i++) if (i !== lead) [0, 1].forEach(() => randomEdit(i));
      for (let k = 0; k < 3; k++) {
        const from = c.pick(3);
        c.send(from, (from + 1 + c.pick(2)) % 3);
      }
    }
    for (let leg = 0; leg < 12 && !c.agree(); leg++) c.send(leg % 3, (leg + 1) % 3);
    expect(c.agree()).toBe(true);
  });
});
