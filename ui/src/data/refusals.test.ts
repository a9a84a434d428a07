// What no caller can store: every write refuses an impossible or missing day,
// a figure that is not a finite number from 0, and a blank name, with its
// domain error and without a row written.
import { beforeAll, describe, expect, it } from 'vitest';
import { rows, testFarm, TODAY, type TestFarm } from '../test/farm';
import type { FarmRepository } from './repository';

const TOMORROW = '2025-06-16';

let farm: TestFarm;
let ewe: number;
let typeId: number;
let feedId: number;

/** Every row of every table: a refusal leaves them all as they were. */
function dump(): string {
  const tables = rows(farm.db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  return JSON.stringify(tables.map((t) => rows(farm.db, `SELECT * FROM "${t.name as string}" ORDER BY rowid`)));
}

beforeAll(async () => {
  farm = await testFarm();
  const { repo } = farm;
  [ewe] = (await repo.addInitialAnimals({ sex: 'F', birth_date: '2022-01-01' })) as [number];
  await repo.addInitialAnimals({ sex: 'F', birth_date: '2022-01-01' }, 3);
  typeId = await repo.saveTreatmentType({ name: 'Entérotoxémie', kind: 'vaccine' });
  feedId = await repo.saveFeedType({ name: 'Paille', unit: 'sack' });
  await repo.addInitialFeed({ type_id: feedId, qty: 50, date: TODAY });
  await repo.saveZone({ name: 'Été' });
});

type Op = (repo: FarmRepository, bad: unknown) => Promise<unknown>;

// Days that exist nowhere, or not yet.
const badDays: [string, unknown, string][] = [
  ['empty', '', 'bad_date'],
  ['30 February', '2025-02-30', 'bad_date'],
  ['month 13', '2025-13-01', 'bad_date'],
  ['a five-digit year', '12025-01-01', 'bad_date'],
  // "15/03/25" typed into a date field, and the last day before the first year.
  ['of year 25', '0025-03-15', 'bad_date'],
  ['of 1899', '1899-12-31', 'bad_date'],
  ['missing', null, 'bad_date'],
  ['tomorrow', TOMORROW, 'future_date'],
];

const datedOps: [string, Op][] = [
  ['recordBirth', (r, d) => r.recordBirth({ eweId: ewe, date: d as string, lambs: [{ sex: 'F', alive: true }] })],
  ['sellAnimals', (r, d) => r.sellAnimals({ date: d as string, items: [{ id: ewe, price: 100 }] })],
  ['exitAnimal', (r, d) => r.exitAnimal({ id: ewe, status: 'dead', date: d as string })],
  ['buyAnimal', (r, d) => r.buyAnimal({ animal: { sex: 'F' }, price: 100, date: d as string })],
  ['addWeight', (r, d) => r.addWeight(ewe, d as string, 30)],
  ['addExpense', (r, d) => r.addExpense({ date: d as string, category: 'other', amount: 10 })],
  ['addIncome', (r, d) => r.addIncome({ date: d as string, category: 'wool', amount: 10 })],
  ['recordTreatment', (r, d) => r.recordTreatment({ typeId, animalIds: [ewe], date: d as string })],
  ['buyFeed', (r, d) => r.buyFeed({ type_id: feedId, qty: 1, total: 10, date: d as string })],
  ['useFeed', (r, d) => r.useFeed({ type_id: feedId, qty: 1, date: d as string })],
  ['addInitialFeed', (r, d) => r.addInitialFeed({ type_id: feedId, qty: 1, date: d as string })],
  ['markSeparated', (r, d) => r.markSeparated([ewe], d as string)],
];

// Figures that are not a finite number from 0, or are text the form had to read.
const badFigures: [string, unknown][] = [
  ['-1', -1],
  ['NaN', Number.NaN],
  ['Infinity', Number.POSITIVE_INFINITY],
  ['"1,5"', '1,5'],
  ['"1e309"', '1e309'],
  ['10^13', 1e13],
];

const figureOps: [string, string, Op][] = [
  ['sellAnimals price', 'bad_amount', (r, v) => r.sellAnimals({ date: TODAY, items: [{ id: ewe, price: v as number }] })],
  ['sellAnimals weight', 'bad_amount', (r, v) => r.sellAnimals({ date: TODAY, items: [{ id: ewe, price: 1, weight: v as number }] })],
  ['exitAnimal price', 'bad_amount', (r, v) => r.exitAnimal({ id: ewe, status: 'sold', date: TODAY, price: v as number })],
  ['exitAnimal weight', 'bad_amount', (r, v) => r.exitAnimal({ id: ewe, status: 'sold', date: TODAY, weight: v as number })],
  ['buyAnimal price', 'bad_amount', (r, v) => r.buyAnimal({ animal: { sex: 'F' }, price: v as number, date: TODAY })],
  ['addWeight kg', 'bad_amount', (r, v) => r.addWeight(ewe, TODAY, v as number)],
  ['recordBirth weight', 'bad_amount', (r, v) => r.recordBirth({ eweId: ewe, date: TODAY, lambs: [{ sex: 'F', alive: true, weight: v as number }] })],
  ['recordTreatment cost', 'bad_amount', (r, v) => r.recordTreatment({ typeId, animalIds: [ewe], date: TODAY, cost: v as number })],
  ['addExpense amount', 'bad_amount', (r, v) => r.addExpense({ date: TODAY, category: 'other', amount: v as number })],
  ['addIncome amount', 'bad_amount', (r, v) => r.addIncome({ date: TODAY, category: 'wool', amount: v as number })],
  ['updateAnimal price', 'bad_amount', (r, v) => r.updateAnimal(ewe, { sex: 'F', purchase_price: v as number })],
  ['addInitialAnimals weight', 'bad_amount', (r, v) => r.addInitialAnimals({ sex: 'F', birth_weight: v as number })],
  ['buyFeed qty', 'bad_qty', (r, v) => r.buyFeed({ type_id: feedId, qty: v as number, total: 10, date: TODAY })],
  ['buyFeed total', 'bad_amount', (r, v) => r.buyFeed({ type_id: feedId, qty: 1, total: v as number, date: TODAY })],
  ['useFeed qty', 'bad_qty', (r, v) => r.useFeed({ type_id: feedId, qty: v as number, date: TODAY })],
  ['countFeed counted', 'bad_qty', (r, v) => r.countFeed({ type_id: feedId, counted: v as number, date: TODAY })],
  ['setFeedRate qty', 'bad_qty', (r, v) => r.setFeedRate({ type_id: feedId, qty: v as number, period: 'day' })],
  ['saveFeedType min stock', 'bad_qty', (r, v) => r.saveFeedType({ name: 'Orge', unit: 'kg', min_stock: v as number })],
  ['saveZone capacity', 'bad_count', (r, v) => r.saveZone({ name: 'Parc', capacity: v as number })],
];

const nameOps: [string, Op][] = [
  ['saveTreatmentType', (r, n) => r.saveTreatmentType({ name: n as string, kind: 'vaccine' })],
  ['saveZone', (r, n) => r.saveZone({ name: n as string })],
  ['saveFeedType', (r, n) => r.saveFeedType({ name: n as string, unit: 'kg' })],
  ['saveBreeds', (r, n) => r.saveBreeds([n as string])],
  ['saveSettings', (r, n) => r.saveSettings({ farmName: n as string })],
];

/** The operations that store a breed typed on an animal. */
const breedOps: [string, (r: FarmRepository, breed: string) => Promise<unknown>][] = [
  ['addInitialAnimals', (r, breed) => r.addInitialAnimals({ sex: 'F', breed })],
  ['updateAnimal', (r, breed) => r.updateAnimal(ewe, { sex: 'F', birth_date: '2022-01-01', breed })],
  ['buyAnimal', (r, breed) => r.buyAnimal({ animal: { sex: 'F', breed }, price: 1, date: TODAY, lambs: [{ sex: 'M' }] })],
];

async function expectNothingWritten(call: () => Promise<unknown>, code: string): Promise<void> {
  const before = dump();
  await expect(call()).rejects.toMatchObject({ code });
  expect(dump()).toBe(before);
}

describe('the repository refuses', () => {
  // markSeparated without a day separates today.
  const dated = datedOps.flatMap(([op, call]) =>
    badDays.filter(([, day]) => op !== 'markSeparated' || day !== null).map(([what, day, code]) => [op, what, day, code, call] as const),
  );
  it.each(dated)('%s with a day %s', async (_op, _what, day, code, call) => {
    await expectNothingWritten(() => call(farm.repo, day), code);
  });

  const figures = figureOps.flatMap(([op, code, call]) => badFigures.map(([what, value]) => [op, what, value, code, call] as const));
  it.each(figures)('%s of %s', async (_op, _what, value, code, call) => {
    await expectNothingWritten(() => call(farm.repo, value), code);
  });

  it.each(nameOps.flatMap(([op, call]) => ['', '   ', '\u00a0\t'].map((name) => [op, name, call] as const)))(
    '%s with the name %j',
    async (_op, name, call) => {
      await expectNothingWritten(() => call(farm.repo, name), 'name_required');
    },
  );

  it.each<[string, (r: FarmRepository) => Promise<unknown>, string]>([
    ['a fractional count', (r: FarmRepository) => r.addInitialAnimals({ sex: 'F' }, 1.5), 'bad_count'],
    ['a fractional capacity', (r: FarmRepository) => r.saveZone({ name: 'Parc', capacity: 2.5 }), 'bad_count'],
    ['a fractional target of ewes', (r: FarmRepository) => r.saveSettings({ targetEwes: 2.5 }), 'bad_count'],
    ['an impossible birth date', (r: FarmRepository) => r.addInitialAnimals({ sex: 'F', birth_date: '2024-02-30' }), 'bad_date'],
    ['an impossible next date', (r: FarmRepository) => r.recordTreatment({ typeId, animalIds: [ewe], date: TODAY, nextDate: '2025-09-31' }), 'bad_date'],
    ['an impossible rate start', (r: FarmRepository) => r.setFeedRate({ type_id: feedId, qty: 1, period: 'day', since: '2025-04-31' }), 'bad_date'],
    ['an impossible count day', (r: FarmRepository) => r.countFeed({ type_id: feedId, counted: 3, date: '2025-02-29' }), 'bad_date'],
    ['a birth date of year 25', (r: FarmRepository) => r.addInitialAnimals({ sex: 'F', birth_date: '0025-03-15' }), 'bad_date'],
    ['a next date of year 18', (r: FarmRepository) => r.recordTreatment({ typeId, animalIds: [ewe], date: TODAY, nextDate: '0018-12-06' }), 'bad_date'],
    ['a target of 10^13 ewes', (r: FarmRepository) => r.saveSettings({ targetEwes: 1e13 }), 'bad_count'],
    ...nameOps.map(([op, call]) => [`${op} with a name of 81 characters`, (r: FarmRepository) => call(r, 'é'.repeat(81)), 'name_too_long'] as [string, (r: FarmRepository) => Promise<unknown>, string]),
    // The breed typed on an animal is held to the breed list's length, whichever form sends it.
    ...breedOps.map(([op, call]) => [`${op} with a breed of 81 characters`, (r: FarmRepository) => call(r, 'ب'.repeat(81)), 'name_too_long'] as [string, (r: FarmRepository) => Promise<unknown>, string]),
  ])('%s', async (_what, call, code) => {
    await expectNothingWritten(() => call(farm.repo), code);
  });
});

describe('an edit of a record no longer stored', () => {
  // A sync or a restore removed the record while its dialog was open.
  const vanished: [string, (r: FarmRepository, id: number) => Promise<unknown>][] = [
    ['saveZone', (r, id) => r.saveZone({ id, name: 'Hiver' })],
    ['saveTreatmentType', (r, id) => r.saveTreatmentType({ id, name: 'Clavelée', kind: 'vaccine' })],
    ['saveFeedType', (r, id) => r.saveFeedType({ id, name: 'Orge', unit: 'kg' })],
    ['saveLesson', (r, id) => r.saveLesson({ id, title: 'Agnelage' })],
    ['saveSlide', (r, id) => r.saveSlide({ id, lesson_id: id, title: 'Colostrum' })],
  ];
  it.each(vanished)('%s refuses and writes nothing', async (_op, save) => {
    await expectNothingWritten(() => save(farm.repo, 999), 'gone');
  });

  it('a deleted zone stays deleted', async () => {
    const { repo } = farm;
    const zone = await repo.saveZone({ name: 'Printemps' });
    await repo.deleteZone(zone);
    await expectNothingWritten(() => repo.saveZone({ id: zone, name: 'Printemps' }), 'gone');
  });
});

describe('names compare as a farmer reads them', () => {
  it.each([
    ['a treatment type', (r: FarmRepository, n: string) => r.saveTreatmentType({ name: n, kind: 'vaccine' }), 'Entérotoxémie'],
    ['a feed type', (r: FarmRepository, n: string) => r.saveFeedType({ name: n, unit: 'kg' }), 'Paille'],
    ['a zone', (r: FarmRepository, n: string) => r.saveZone({ name: n }), 'Été'],
  ])('%s in accented capitals is the same name', async (_what, save, name) => {
    await expectNothingWritten(() => save(farm.repo, name.toLocaleUpperCase()), 'name_taken');
    // Blanks inside a name are read as one.
    await save(farm.repo, `${name} du Nord`);
    await expectNothingWritten(() => save(farm.repo, `${name}  du\tNord`), 'name_taken');
    // Decomposed accents are the same letters.
    await expectNothingWritten(() => save(farm.repo, ` ${name.normalize('NFD')} `), 'name_taken');
  });

  it('tells a name without its accents from one with them, and checks renames too', async () => {
    const { repo } = farm;
    const plain = await repo.saveTreatmentType({ name: 'Enterotoxemie', kind: 'vaccine' });
    expect(plain).toBeGreaterThan(typeId);
    await expectNothingWritten(() => repo.saveTreatmentType({ id: plain, name: 'ENTÉROTOXÉMIE', kind: 'vaccine' }), 'name_taken');
    // A type renamed to its own name in other capitals is no clash.
    await repo.saveTreatmentType({ id: plain, name: 'ENTEROTOXEMIE', kind: 'vaccine' });
    expect(rows(farm.db, 'SELECT name FROM treatment_types WHERE id = ?', [plain])).toEqual([{ name: 'ENTEROTOXEMIE' }]);
  });

  it('a breed list holding one name twice in other capitals', async () => {
    await expectNothingWritten(() => farm.repo.saveBreeds(['Sardi', 'D’man', 'SARDI']), 'name_taken');
    await expectNothingWritten(() => farm.repo.saveBreeds(['Beni Guil', 'Beni   Guil']), 'name_taken');
    await farm.repo.saveBreeds(['Sardi', 'Sardi', 'Timahdite']);
    expect((await farm.repo.getSettings()).breeds).toBe('Sardi\nTimahdite');
  });
});

describe('figures as the forms send them', () => {
  it('keeps a name of 80 characters whole', async () => {
    const name = 'ز'.repeat(80);
    const id = await farm.repo.saveZone({ name });
    expect(rows(farm.db, 'SELECT name FROM zones WHERE id = ?', [id])).toEqual([{ name }]);
  });

  it('keeps a breed of 80 characters whole on an animal', async () => {
    const breed = 'ب'.repeat(80);
    const [id] = (await farm.repo.addInitialAnimals({ sex: 'F', breed: ` ${breed} ` })) as [number];
    expect(rows(farm.db, 'SELECT breed FROM animals WHERE id = ?', [id])).toEqual([{ breed }]);
  });

  it('stores money to the cent, typed or computed', async () => {
    const { repo } = farm;
    const expense = await repo.addExpense({ date: TODAY, category: 'other', amount: 450.555 });
    expect(rows(farm.db, 'SELECT amount FROM expenses WHERE id = ?', [expense])).toEqual([{ amount: 450.56 }]);
    const move = await repo.buyFeed({ type_id: feedId, qty: 3, unit_price: 0.1, date: TODAY });
    expect(rows(farm.db, 'SELECT unit_price, total FROM feed_moves WHERE id = ?', [move])).toEqual([{ unit_price: 0.1, total: 0.3 }]);
    expect(rows(farm.db, 'SELECT amount FROM expenses WHERE source_id = ? AND source_type = ?', [move, 'feed'])).toEqual([{ amount: 0.3 }]);
    const paid = await repo.buyFeed({ type_id: feedId, qty: 3, total: 1, date: TODAY });
    expect(rows(farm.db, 'SELECT unit_price, total FROM feed_moves WHERE id = ?', [paid])).toEqual([{ unit_price: 0.33, total: 1 }]);
  });

  it('stores a price of 1500.5 exactly and a blank optional weight as none', async () => {
    const { repo } = farm;
    const [lamb] = (await repo.addInitialAnimals({ sex: 'M' })) as [number];
    await repo.sellAnimals({ date: TODAY, items: [{ id: lamb, price: 1500.5, weight: '' }] });
    expect(rows(farm.db, 'SELECT price, weight FROM sales WHERE animal_id = ?', [lamb])).toEqual([{ price: 1500.5, weight: null }]);
  });
});
