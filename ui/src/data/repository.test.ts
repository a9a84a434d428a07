import { beforeEach, describe, expect, it } from 'vitest';
import type { BrowserDb } from '../test/engine/browserDb';
import { DomainError } from './domainError';
import { auditStmt, BatchBuilder, mapUniqueError } from './batch';
import { joinFamilies } from './operations';
import { FarmRepository, type AnimalInput } from './repository';
import { settingsDefaults } from './rules';
import { farmDb, rows } from '../test/farm';

let db: BrowserDb;
let repo: FarmRepository;

beforeEach(async () => {
  db = await farmDb();
  repo = new FarmRepository(db, { today: () => '2025-01-15' });
});

function addCodes(codes: string[]): void {
  for (const code of codes) {
    db.raw.run("INSERT INTO animals (code, sex, origin, entry_date) VALUES (?, 'F', 'initial', '2024-01-01')", [code]);
  }
}

function auditRows(): Record<string, unknown>[] {
  return rows(db, 'SELECT action, entity, entity_id, details FROM audit_log ORDER BY id');
}

describe('nextCodes', () => {
  it.each<[string, string[], number, string[]]>([
    ['an empty farm', [], 3, ['S-0001', 'S-0002', 'S-0003']],
    ['codes in either case', ['S-0009', 's-0010'], 1, ['S-0011']],
    ['past four digits', ['S-9999'], 2, ['S-10000', 'S-10001']],
    ['a code without digits', ['S-'], 1, ['S-0001']],
    ['codes of another form', ['X-0050', 'S-0002'], 1, ['S-0003']],
    ['a count of zero', ['S-0004'], 0, []],
    ['a number past what SQLite reads', ['S-0007', 'S-99999999999999999999'], 2, ['S-0008', 'S-0009']],
    ['a number past what JavaScript counts', ['S-0003', 'S-9007199254740993'], 2, ['S-0004', 'S-0005']],
    ['numbers at the end of the range', ['S-0003', 'S-9007199254740990'], 2, ['S-0004', 'S-0005']],
    ['the code after the highest taken', ['S-0001', 'S-9007199254740990', 'S-9007199254740991'], 1, ['S-0002']],
  ])('%s', async (_name, codes, n, expected) => {
    addCodes(codes);
    expect(await repo.nextCodes(n)).toEqual(expected);
  });
});

describe('settings', () => {
  it('gives the defaults on an empty table and skips other keys', async () => {
    db.raw.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', 'abc')");
    expect(await repo.getSettings()).toEqual(settingsDefaults);
  });

  it.each<[string, string, Partial<typeof settingsDefaults>]>([
    ['setupDone', '1', { setupDone: true }],
    ['setupDone', '0', { setupDone: false }],
    ['setupDone', 'true', { setupDone: false }],
    ['targetEwes', '800', { targetEwes: 800 }],
    ['targetEwes', 'abc', { targetEwes: 1000 }],
    ['farmName', 'Ferme Atlas', { farmName: 'Ferme Atlas' }],
  ])('reads %s stored as %j', async (key, value, expected) => {
    db.raw.run('INSERT INTO settings (key, value) VALUES (?, ?)', [key, value]);
    expect(await repo.getSettings()).toEqual({ ...settingsDefaults, ...expected });
  });

  it('stores flags and numbers as text, with one audit row for the map', async () => {
    await repo.saveSettings({ setupDone: true, targetEwes: 800 });
    expect(rows(db, 'SELECT key, value FROM settings ORDER BY key')).toEqual([
      { key: 'setupDone', value: '1' },
      { key: 'targetEwes', value: '800' },
    ]);
    expect(auditRows()).toEqual([{ action: 'update', entity: 'settings', entity_id: null, details: '{"setupDone":true,"targetEwes":800}' }]);

    await repo.saveSettings({ targetEwes: 650, breeds: 'Sardi\nCroisée' });
    expect(await repo.getSettings()).toMatchObject({ setupDone: true, targetEwes: 650, breeds: 'Sardi\nCroisée' });
    // A count of ewes or days is whole; a farm is never named by blanks.
    await expect(repo.saveSettings({ targetEwes: 650.5 })).rejects.toMatchObject({ code: 'bad_count' });
    await expect(repo.saveSettings({ gestationDays: -1 })).rejects.toMatchObject({ code: 'bad_count' });
    await expect(repo.saveSettings({ farmName: '   ' })).rejects.toMatchObject({ code: 'name_required' });
    expect(await repo.getSettings()).toMatchObject({ targetEwes: 650 });
  });

  it('writes nothing for an empty map, nor for values given back as stored', async () => {
    await repo.saveSettings({});
    expect(rows(db, 'SELECT COUNT(*) AS n FROM settings')).toEqual([{ n: 0 }]);
    expect(auditRows()).toEqual([]);
    await repo.saveSettings({ farmName: 'Harvel', targetEwes: 500 });
    const stored = rows(db, 'SELECT * FROM settings ORDER BY key');
    await repo.saveSettings({ farmName: 'Harvel', targetEwes: 500 });
    expect(rows(db, 'SELECT * FROM settings ORDER BY key')).toEqual(stored);
    expect(auditRows()).toHaveLength(1);
  });

  it('keeps the stored value when a number from a form is not finite', async () => {
    await repo.saveSettings({ targetEwes: 500 });
    await repo.saveSettings({ targetEwes: NaN, gestationDays: 152 });
    expect(await repo.getSettings()).toMatchObject({ targetEwes: 500, gestationDays: 152 });
  });
});

describe('insertAnimalStmt', () => {
  async function insert(input: AnimalInput): Promise<Record<string, unknown>> {
    const stmt = repo.insertAnimalStmt('S-0001', input, 'initial', '2024-01-01');
    const { lastInsertId } = await db.execute(stmt.sql, stmt.params ?? []);
    return rows(db, `SELECT * FROM animals WHERE id = ${lastInsertId}`)[0] ?? {};
  }

  it('stores a full record with its cleaned fields', async () => {
    db.raw.exec("INSERT INTO zones (id, name) VALUES (3, 'Nord')");
    const row = await insert({
      sex: 'M',
      ear_tag: ' MA-12 ',
      name: '  Atlas ',
      breed: 'Sardi ',
      birth_date: '2023-02-01',
      birth_date_estimated: true,
      purchase_price: '1500.5',
      birth_weight: 4.2,
      notes: '   ',
      is_breeder: true,
      zone_id: 3,
      photo: 'data:image/png;base64,AA==',
    });
    expect(row).toMatchObject({
      code: 'S-0001',
      ear_tag: 'MA-12',
      name: 'Atlas',
      sex: 'M',
      breed: 'Sardi',
      birth_date: '2023-02-01',
      birth_date_estimated: 1,
      origin: 'initial',
      entry_date: '2024-01-01',
      purchase_price: 1500.5,
      birth_weight: 4.2,
      notes: null,
      is_breeder: 1,
      zone_id: 3,
      status: 'active',
      photo: 'data:image/png;base64,AA==',
    });
  });

  it.each<[string, Partial<AnimalInput>, Record<string, unknown>]>([
    ['a breeding flag on a female', { sex: 'F', is_breeder: true }, { is_breeder: 0 }],
    ['zone 0', { zone_id: 0 }, { zone_id: null }],
    ['an empty ear tag', { ear_tag: '  ' }, { ear_tag: null }],
    ['an empty price text', { purchase_price: '' }, { purchase_price: null }],
    ['an empty photo', { photo: '' }, { photo: null }],
  ])('stores %s as missing or off', async (_name, input, expected) => {
    expect(await insert({ sex: 'F', ...input })).toMatchObject(expected);
  });

  it.each([
    ['a price that is not a number', { purchase_price: 'abc' }],
    ['a price with a decimal comma', { purchase_price: '1,5' }],
    ['an infinite weight', { birth_weight: Infinity }],
    ['a negative weight', { birth_weight: -3 }],
  ])('refuses %s', async (_name, input) => {
    await expect(insert({ sex: 'F', ...input })).rejects.toMatchObject({ code: 'bad_amount' });
  });

  it('links a lamb to the lambing inserted earlier in the same batch, audit row last', async () => {
    addCodes(['S-0001']);
    const [code] = await repo.nextCodes(1);
    const results = await db.batch([
      { sql: "INSERT INTO lambings (ewe_id, date, born_alive) VALUES (1, '2025-01-10', 1)", params: [] },
      repo.insertAnimalStmt(code ?? '', { sex: 'F', dam_id: 1 }, 'born', '2025-01-10', { lambing_id: { $ref: 0 } }),
      auditStmt('create', 'lambing', { $ref: 0 }, { eweId: 1, lambs: 1, codes: [code] }),
    ]);
    expect(rows(db, `SELECT code, lambing_id, dam_id FROM animals WHERE id = ${results[1]?.lastInsertId}`)).toEqual([
      { code: 'S-0002', lambing_id: results[0]?.lastInsertId, dam_id: 1 },
    ]);
    expect(auditRows()).toEqual([
      { action: 'create', entity: 'lambing', entity_id: results[0]?.lastInsertId, details: '{"eweId":1,"lambs":1,"codes":["S-0002"]}' },
    ]);
  });
});

describe('validateAnimal on 2025-01-15', () => {
  it.each<[string, AnimalInput, string | null]>([
    ['a female born today', { sex: 'F', birth_date: '2025-01-15' }, null],
    ['a male without birth date', { sex: 'M' }, null],
    ['the sex in lower case', { sex: 'f' }, 'sex_required'],
    ['no sex', { sex: '' }, 'sex_required'],
    ['a birth tomorrow', { sex: 'F', birth_date: '2025-01-16' }, 'future_date'],
    ['no sex and a birth tomorrow', { sex: 'x', birth_date: '2025-01-16' }, 'sex_required'],
    ['a blank birth date', { sex: 'F', birth_date: '   ' }, null],
  ])('%s', (_name, input, code) => {
    if (code === null) expect(() => repo.validateAnimal(input)).not.toThrow();
    else expect(() => repo.validateAnimal(input)).toThrow(expect.objectContaining({ code }));
  });
});

describe('auditStmt', () => {
  it.each<[string, object | null | undefined, string | null]>([
    ['keeps member order and nulls, drops missing members', { code: 'S-0001', origin: 'initial', skip: undefined, n: null }, '{"code":"S-0001","origin":"initial","n":null}'],
    ['writes null without details', undefined, null],
    ['writes null for null details', null, null],
  ])('%s', async (_name, details, stored) => {
    await db.batch([auditStmt('create', 'animal', 4, details)]);
    expect(auditRows()).toEqual([{ action: 'create', entity: 'animal', entity_id: 4, details: stored }]);
  });
});

describe('BatchBuilder.insertAudited', () => {
  it.each([
    ['audits a creation after the statements', { entity: 'zone', details: { name: 'Nord' } }, [['create', 'zone', 1, '{"name":"Nord"}']]],
    ['audits under another action', { entity: 'zone', action: 'import' }, [['import', 'zone', 1, null]]],
    ['writes no audit row for null', null, []],
  ] as const)('%s and answers the new id', async (_name, audit, logged) => {
    const batch = new BatchBuilder();
    const zone = batch.add("INSERT INTO zones (name) VALUES ('Nord')");
    batch.add('UPDATE zones SET notes = ? WHERE id = ?', ['n', zone]);
    await expect(batch.insertAudited(db, zone, audit)).resolves.toBe(1);
    expect(rows(db, 'SELECT id, name, notes FROM zones')).toEqual([{ id: 1, name: 'Nord', notes: 'n' }]);
    expect(auditRows().map((r) => [r.action, r.entity, r.entity_id, r.details])).toEqual(logged);
  });

  it('fails with the domain error of a taken name and writes nothing', async () => {
    db.raw.run("INSERT INTO zones (name) VALUES ('Nord')");
    const batch = new BatchBuilder();
    const zone = batch.add("INSERT INTO zones (name) VALUES ('Nord')");
    await expect(batch.insertAudited(db, zone, { entity: 'zone' })).rejects.toEqual(new DomainError('name_taken'));
    expect(rows(db, 'SELECT COUNT(*) AS n FROM zones')).toEqual([{ n: 1 }]);
    expect(auditRows()).toEqual([]);
  });
});

describe('joinFamilies', () => {
  const a = { one: () => 1, two: () => 2 };
  it('joins families with distinct names', () => {
    expect(Object.keys(joinFamilies(a, { three: () => 3 }))).toEqual(['one', 'two', 'three']);
  });

  it('refuses a name that two families define', () => {
    expect(() => joinFamilies(a, { three: () => 3 }, { two: () => 22 })).toThrow('repository operation two is defined twice');
  });
});

describe('mapUniqueError', () => {
  it.each<[string, unknown, string | null]>([
    ['an ear tag clash', 'UNIQUE constraint failed: animals.ear_tag', 'ear_tag_taken'],
    ['an ear tag clash as an Error', new Error('UNIQUE constraint failed: animals.ear_tag'), 'ear_tag_taken'],
    ['a zone name clash', 'UNIQUE constraint failed: zones.name', 'name_taken'],
    ['a feed type name clash', 'UNIQUE constraint failed: feed_types.name', 'name_taken'],
    ['a treatment type name clash', 'unique constraint failed: treatment_types.name', 'name_taken'],
    ['a code clash', 'UNIQUE constraint failed: animals.code', null],
    ['a broken reference', 'FOREIGN KEY constraint failed', null],
  ])('%s', (_name, error, code) => {
    let thrown: unknown;
    try {
      mapUniqueError(error);
    } catch (e) {
      thrown = e;
    }
    if (code === null) expect(thrown).toBe(error);
    else expect(thrown).toEqual(new DomainError(code as 'name_taken'));
  });

  it('receives the engine text of an ear tag clash, and the failed batch writes nothing nor uses a code', async () => {
    addCodes(['S-0001']);
    db.raw.run("UPDATE animals SET ear_tag = 'MA-7'");
    const codes = await repo.nextCodes(2);
    const failed = db.batch(
      codes.flatMap((code, i) => [
        repo.insertAnimalStmt(code, { sex: 'F', ear_tag: i === 0 ? 'MA-8' : 'MA-7' }, 'initial', '2025-01-15'),
        auditStmt('create', 'animal', { $ref: 2 * i }, { code, origin: 'initial' }),
      ]),
    );
    await expect(failed).rejects.toBe('UNIQUE constraint failed: animals.ear_tag');
    await expect(failed.catch(mapUniqueError)).rejects.toEqual(new DomainError('ear_tag_taken'));
    expect(rows(db, 'SELECT COUNT(*) AS n FROM animals UNION ALL SELECT COUNT(*) FROM audit_log')).toEqual([{ n: 1 }, { n: 0 }]);
    expect(await repo.nextCodes(2)).toEqual(codes);
  });
});

describe('a Save that changes nothing', () => {
  // Each form's record as stored, the table and row it edits, the same record
  // saved again, and one field changed. The untouched Save leaves every column,
  // mtime and updated_at included, and writes no audit row; the change stamps.
  interface Form {
    table: string;
    make: () => Promise<number>;
    save: (id: number) => Promise<unknown>;
    change: (id: number) => Promise<unknown>;
  }
  const ewe: AnimalInput = { sex: 'F', name: 'Saadia', breed: 'Sardi', birth_date: '2023-02-01', purchase_price: 1200.5, notes: 'calme' };
  const forms: [string, Form][] = [
    [
      'animal',
      {
        table: 'animals',
        make: async () => (await repo.addInitialAnimals(ewe))[0]!,
        save: (id) => repo.updateAnimal(id, ewe),
        change: (id) => repo.updateAnimal(id, { ...ewe, name: 'Zina' }),
      },
    ],
    [
      'ram toggle',
      {
        table: 'animals',
        make: async () => (await repo.addInitialAnimals({ sex: 'M', is_breeder: true }))[0]!,
        save: (id) => repo.setBreeder(id, true),
        change: (id) => repo.setBreeder(id, false),
      },
    ],
    [
      'zone',
      {
        table: 'zones',
        make: () => repo.saveZone({ name: 'Est', capacity: 40, notes: 'abri' }),
        save: (id) => repo.saveZone({ id, name: 'Est', capacity: '40', notes: 'abri' }),
        change: (id) => repo.saveZone({ id, name: 'EST', capacity: 40, notes: 'abri' }),
      },
    ],
    [
      'treatment type',
      {
        table: 'treatment_types',
        make: () => repo.saveTreatmentType({ name: 'Enterotoxemie', kind: 'vaccine', notes: 'x' }),
        save: (id) => repo.saveTreatmentType({ id, name: 'Enterotoxemie', kind: 'vaccine', notes: 'x', active: true }),
        change: (id) => repo.saveTreatmentType({ id, name: 'Enterotoxemie', kind: 'vaccine', notes: 'x', active: false }),
      },
    ],
    [
      'feed type',
      {
        table: 'feed_types',
        make: () => repo.saveFeedType({ name: 'Orge', unit: 'sack', kg_per_unit: 50, min_stock: 4 }),
        save: (id) => repo.saveFeedType({ id, name: 'Orge', unit: 'sack', kg_per_unit: '50', min_stock: 4, active: true }),
        change: (id) => repo.saveFeedType({ id, name: 'Orge bio', unit: 'sack', kg_per_unit: 50, min_stock: 4 }),
      },
    ],
    [
      'feed rate',
      {
        table: 'feed_types',
        make: async () => {
          const id = await repo.saveFeedType({ name: 'Orge', unit: 'kg' });
          await repo.setFeedRate({ type_id: id, qty: 10, period: 'day' });
          return id;
        },
        save: (id) => repo.setFeedRate({ type_id: id, qty: '10', period: 'day' }),
        change: (id) => repo.setFeedRate({ type_id: id, qty: 5, period: 'day' }),
      },
    ],
    [
      'lesson',
      {
        table: 'lessons',
        make: () => repo.saveLesson({ title: 'Agnelage', subtitle: 'Les bases', icon: '🐑' }),
        save: (id) => repo.saveLesson({ id, title: 'Agnelage', subtitle: 'Les bases', icon: '🐑' }),
        change: (id) => repo.saveLesson({ id, title: 'Agnelage', subtitle: 'La suite', icon: '🐑' }),
      },
    ],
    [
      'slide',
      {
        table: 'lesson_slides',
        make: async () => {
          const lesson = await repo.saveLesson({ title: 'Agnelage' });
          return repo.saveSlide({ lesson_id: lesson, title: 'Avant', body: 'Préparer le box', tip: 'tôt' });
        },
        save: (id) => repo.saveSlide({ id, lesson_id: 1, title: 'Avant', body: 'Préparer le box', tip: 'tôt' }),
        change: (id) => repo.saveSlide({ id, lesson_id: 1, title: 'Avant', body: 'Préparer le box', tip: 'tard' }),
      },
    ],
    [
      'animals moved to the zone they are in',
      {
        table: 'animals',
        make: async () => {
          const zone = await repo.saveZone({ name: 'Est' });
          const [id] = await repo.addInitialAnimals({ sex: 'F' });
          await repo.moveAnimals([id!], zone);
          return id!;
        },
        save: (id) => repo.moveAnimals([id], 1),
        change: (id) => repo.moveAnimals([id], null),
      },
    ],
  ];

  it.each(forms)('%s', async (_name, form) => {
    const id = await form.make();
    // An earlier time and a past updated_at, so that any rewrite would show.
    db.raw.run(`UPDATE ${form.table} SET mtime = 5`);
    if (form.table === 'animals') db.raw.run("UPDATE animals SET updated_at = '2024-01-01 08:00:00'");
    const stored = rows(db, `SELECT * FROM ${form.table} WHERE id = ?`, [id]);
    const audits = auditRows().length;
    await form.save(id);
    expect(rows(db, `SELECT * FROM ${form.table} WHERE id = ?`, [id])).toEqual(stored);
    expect(auditRows()).toHaveLength(audits);
    await form.change(id);
    const [after] = rows(db, `SELECT mtime FROM ${form.table} WHERE id = ?`, [id]);
    expect(Number(after!.mtime)).toBeGreaterThan(5);
  });

  it('breeds saved as they are', async () => {
    await repo.saveBreeds(['Sardi', 'Timahdite']);
    const [stored, audits] = [rows(db, 'SELECT * FROM settings'), auditRows().length];
    await repo.saveBreeds(['Sardi', 'Timahdite'], [{ from: 'Sardi', to: 'Sardi' }]);
    expect(rows(db, 'SELECT * FROM settings')).toEqual(stored);
    expect(auditRows()).toHaveLength(audits);
  });
});
