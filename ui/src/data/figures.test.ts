import { describe, expect, it } from 'vitest';
import { testFarm, TODAY } from '../test/farm';
import { addMonths, monthEnd } from './dates';
import { FarmRepository } from './repository';
import { animalCategory } from './rules';

const zeroMonths = (from: number) =>
  ['2024-07', '2024-08', '2024-09', '2024-10', '2024-11', '2024-12', '2025-01', '2025-02', '2025-03', '2025-04', '2025-05', '2025-06'].slice(from);

describe('an empty farm', () => {
  it('has zero figures everywhere', async () => {
    const { repo } = await testFarm();
    const board = await repo.dashboard();
    expect(board).toMatchObject({
      counts: { ewe: 0, ram: 0, hawli: 0, lamb_f: 0, lamb_m: 0 },
      total: 0,
      progress: 0,
      expMonth: 0,
      capTotal: 0,
      allTime: { since: null, capital: 0, operating: 0, expenses: 0, incomes: 0, net: 0, opProfit: 0 },
      births: { m: 0, y: 0, dm: 0, dy: 0 },
      deathsYear: 0,
      due: [],
      expByCat: [],
    });
    expect(board.herd).toEqual(zeroMonths(0).map((month) => ({ month, total: 0, ewes: 0 })));
    expect(board.money).toEqual(zeroMonths(0).map((month) => ({ month, capital: 0, operating: 0, incomes: 0 })));
    const report = await repo.overview();
    expect(report).toMatchObject({ years: [], expByCat: [], incByCat: [], capitalPerHead: 0, lambings: { n: 0, alive: 0, still: 0 }, sales: { n: 0, total: 0 } });
    expect(report.herd).toMatchObject({ initial: null, purchased: null, born: null, sold: null, dead: null, culled: null, active: null, now: 0 });
    expect(await repo.ewePerformance()).toEqual([]);
  });
});

describe('a small farm', () => {
  /**
   * Ewe A and ram R entered 2024-01-01; A lambed 2025-05-01 (lambs M and F,
   * one stillborn); R sold 2025-05-05 for 2000; ewe B bought 2025-06-10 for
   * 1000; lamb F died 2025-06-12; equipment 500 on 2024-12-01, wool 100 on
   * 2024-12-10, feed 300 on 2025-06-01.
   */
  async function smallFarm() {
    const farm = await testFarm();
    const { repo } = farm;
    const [a] = await repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01' }, 1, '2024-01-01');
    const [r] = await repo.addInitialAnimals({ sex: 'M', birth_date: '2020-01-01', is_breeder: true }, 1, '2024-01-01');
    await repo.recordBirth({
      eweId: a!,
      sireId: r,
      date: '2025-05-01',
      lambs: [{ sex: 'M', alive: true }, { sex: 'F', alive: true }, { sex: 'F', alive: false }],
    });
    await repo.sellAnimals({ items: [{ id: r!, price: 2000 }], date: '2025-05-05' });
    await repo.buyAnimal({ animal: { sex: 'F' }, price: 1000, date: '2025-06-10' });
    await repo.exitAnimal({ id: 4, status: 'dead', date: '2025-06-12' });
    await repo.addExpense({ date: '2024-12-01', category: 'equipment', amount: 500 });
    await repo.addIncome({ date: '2024-12-10', category: 'wool', amount: 100 });
    await repo.addExpense({ date: '2025-06-01', category: 'feed', amount: 300 });
    return farm;
  }

  it('gives the dashboard worked out by hand', async () => {
    const { repo } = await smallFarm();
    const board = await repo.dashboard();
    expect(board).toMatchObject({
      counts: { ewe: 2, ram: 0, hawli: 0, lamb_f: 0, lamb_m: 1 },
      total: 3,
      ewes: 2,
      target: 1000,
      progress: 0.002,
      expMonth: 1300,
      expYear: 1300,
      incMonth: 0,
      incYear: 2000,
      opMonth: 300,
      opYear: 300,
      capMonth: 1000,
      capYear: 1000,
      capTotal: 1500,
      opProfitYear: 1700,
      allTime: { since: '2024-01-01', capital: 1500, operating: 300, expenses: 1800, incomes: 2100, net: 300, opProfit: 1800 },
      births: { m: 0, dm: 0, y: 2, dy: 1 },
      deathsYear: 1,
    });
    expect(board.herd).toEqual([
      ...zeroMonths(0).slice(0, 10).map((month) => ({ month, total: 2, ewes: 1 })),
      { month: '2025-05', total: 3, ewes: 1 },
      { month: '2025-06', total: 3, ewes: 2 },
    ]);
    expect(board.money.filter((m) => m.capital || m.operating || m.incomes)).toEqual([
      { month: '2024-12', capital: 500, operating: 0, incomes: 100 },
      { month: '2025-05', capital: 0, operating: 0, incomes: 2000 },
      { month: '2025-06', capital: 1000, operating: 300, incomes: 0 },
    ]);
    expect(board.expByCat).toEqual([
      { category: 'animals', total: 1000, all_time: 1000 },
      { category: 'equipment', total: 0, all_time: 500 },
      { category: 'feed', total: 300, all_time: 300 },
    ]);
  });

  it('gives the overview worked out by hand', async () => {
    const { repo } = await smallFarm();
    const report = await repo.overview();
    expect(report).toEqual({
      since: '2024-01-01',
      capital: 1500,
      operating: 300,
      expenses: 1800,
      incomes: 2100,
      net: 300,
      opProfit: 1800,
      years: [
        { y: '2024', capital: 500, operating: 0, incomes: 100 },
        { y: '2025', capital: 1000, operating: 300, incomes: 2000 },
      ],
      expByCat: [
        { category: 'animals', total: 1000 },
        { category: 'equipment', total: 500 },
        { category: 'feed', total: 300 },
      ],
      incByCat: [
        { category: 'animal_sale', total: 2000 },
        { category: 'wool', total: 100 },
      ],
      herd: {
        initial: 2,
        purchased: 1,
        born: 2,
        sold: 1,
        dead: 1,
        culled: 0,
        active: 3,
        now: 3,
        ewes: 2,
        target: 1000,
        counts: { ewe: 2, ram: 0, hawli: 0, lamb_f: 0, lamb_m: 1 },
      },
      lambings: { n: 1, alive: 2, still: 1 },
      sales: { n: 1, total: 2000 },
      capitalPerHead: 500,
    });
  });

  it('caps the progress at 1', async () => {
    const { repo } = await testFarm();
    await repo.saveSettings({ targetEwes: 2 });
    await repo.addInitialAnimals({ sex: 'F' }, 3);
    expect((await repo.dashboard()).progress).toBe(1);
  });
});

describe('treatments due', () => {
  it('decides by the latest treatment of each type, from 30 days back to 14 ahead', async () => {
    const { repo } = await testFarm();
    await repo.addInitialAnimals({ sex: 'F' }, 2);
    const [v, w, x, y] = [
      await repo.saveTreatmentType({ name: 'V' }),
      await repo.saveTreatmentType({ name: 'W' }),
      await repo.saveTreatmentType({ name: 'X' }),
      await repo.saveTreatmentType({ name: 'Y' }),
    ];
    const give = (typeId: number, date: string, nextDate: string | null, animalIds = [1]) =>
      repo.recordTreatment({ typeId, animalIds, date, nextDate });
    await give(v, '2025-03-01', '2025-06-20');
    await give(v, '2025-04-01', null); // the later one, without a next date, settles V
    const wId = await give(w, '2025-05-16', '2025-05-16', [1, 2]); // exactly 30 days back
    await give(x, '2025-06-01', '2025-06-30'); // 15 days ahead
    await give(y, '2025-06-01', '2025-05-01'); // same date, lower id: not the latest
    const yId = await give(y, '2025-06-01', '2025-06-29'); // 14 days ahead
    expect((await repo.dashboard(TODAY)).due).toEqual([
      { id: wId, type_name: 'W', next_date: '2025-05-16', n_animals: 2 },
      { id: yId, type_name: 'Y', next_date: '2025-06-29', n_animals: 1 },
    ]);
  });
});

describe("a ewe's lamb losses", () => {
  it.each([
    ['a lamb bought at foot with her died: no loss', 'S-0002', 0, 0],
    ['a lamb of her own lambing died: one loss in two', 'S-0003', 1, 0.5],
  ])('%s', async (_name, deadCode, bornDead, lossRate) => {
    const { repo } = await testFarm();
    const bought = { animal: { sex: 'F', birth_date: '2022-01-01' }, price: 800, date: '2024-01-10', lambs: [{ sex: 'M' }] };
    const { animalId: eweId } = await repo.buyAnimal(bought);
    await repo.recordBirth({ eweId, date: '2025-01-10', lambs: [{ sex: 'M', alive: true }, { sex: 'F', alive: true }] });
    const [dead] = await repo.findByTag(deadCode);
    await repo.exitAnimal({ id: dead!.id, status: 'dead', date: '2025-02-01' });
    const row = (await repo.ewePerformance()).find((r) => r.id === eweId);
    expect(row).toMatchObject({ offspring: 3, off_dead: 1, born_dead: bornDead, assess: { lossRate, litter: 2 } });
  });
});

describe('ewePerformance', () => {
  it('gives one ewe per verdict, ranked by offspring income, offspring, then code', async () => {
    const { db } = await testFarm('2025-01-15');
    const repo = new FarmRepository(db, { today: () => '2025-01-15' });
    const ewe = async (birth: string | null, entry: string) =>
      (await repo.addInitialAnimals({ sex: 'F', birth_date: birth }, 1, entry))[0]!;
    const star = await ewe('2020-03-01', '2020-03-01');
    const fresh = await ewe('2023-06-01', '2023-06-01');
    const watch = await ewe(null, '2023-12-01');
    const keep = await ewe(null, '2024-01-16');
    const replace = await ewe('2020-01-01', '2020-01-01');
    const males = (n: number) => Array.from({ length: n }, () => ({ sex: 'M', alive: true }));
    await repo.recordBirth({ eweId: star, date: '2021-05-01', lambs: males(2) });
    await repo.recordBirth({ eweId: star, date: '2023-01-01', lambs: males(1) });
    await repo.recordBirth({ eweId: star, date: '2024-10-01', lambs: males(2) });
    await repo.recordBirth({ eweId: replace, date: '2022-01-01', lambs: [...males(1), { sex: 'M', alive: false }] });
    await repo.recordBirth({ eweId: replace, date: '2023-06-01', lambs: males(1) });
    const [starLamb] = await repo.findByTag('S-0006');
    await repo.sellAnimals({ items: [{ id: starLamb!.id, price: 500 }], date: '2025-01-10' });
    const [lostLamb] = await repo.findByTag('S-0011');
    await repo.exitAnimal({ id: lostLamb!.id, status: 'dead', date: '2023-07-01' });

    const ranked = await repo.ewePerformance();
    expect(ranked.map((r) => [r.id, r.assess.verdict])).toEqual([
      [star, 'star'],
      [replace, 'replace'],
      [fresh, 'new'],
      [watch, 'watch'],
      [keep, 'keep'],
    ]);
    expect(ranked[0]).toMatchObject({
      lambings: 3,
      born_alive: 5,
      stillborn: 0,
      offspring: 5,
      off_sold: 1,
      off_income: 500,
      own_sale: null,
      balance: 500,
      first_lambing: '2021-05-01',
      last_lambing: '2024-10-01',
      assess: { score: 3, daysOpen: 106, ageYears: 4 },
    });
    expect(ranked[1]).toMatchObject({ off_dead: 1, assess: { score: -3, reasons: [{ code: 'r_open_long', value: 20 }, { code: 'r_losses', value: 67 }] } });
    expect(ranked[3]!.assess.reasons).toEqual([{ code: 'r_never', value: 14 }]);
  });

  it("counts a ewe's own sales and purchase in her balance", async () => {
    const { repo } = await testFarm();
    const { animalId: ewe } = await repo.buyAnimal({ animal: { sex: 'F', birth_date: '2020-01-01' }, price: 900, date: '2024-01-01' });
    await repo.exitAnimal({ id: ewe, status: 'culled', date: '2025-06-01', price: 1200 });
    const [row] = await repo.ewePerformance();
    expect(row).toMatchObject({ id: ewe, status: 'culled', purchase_price: 900, own_sale: 1200, off_income: 0, balance: 300 });
  });

  it('lists a young female that has lambed as a ewe', async () => {
    const { repo } = await testFarm();
    const [young] = await repo.addInitialAnimals({ sex: 'F', birth_date: '2025-01-01' });
    await repo.addInitialAnimals({ sex: 'F', birth_date: '2025-01-01' });
    await repo.recordBirth({ eweId: young!, date: TODAY, lambs: [{ sex: 'M', alive: false }] });
    expect((await repo.ewePerformance()).map((r) => [r.id, r.category])).toEqual([[young, 'ewe']]);
    expect((await repo.dashboard()).counts).toMatchObject({ ewe: 1, lamb_f: 1 });
  });
});

it('auditLog gives the newest rows first up to the limit', async () => {
  const { repo } = await testFarm();
  await repo.addInitialAnimals({ sex: 'F' }, 3);
  expect((await repo.auditLog(2)).map((r) => r.entity_id)).toEqual([3, 2]);
});

describe('head counts', () => {
  /** Animals of every kind, with birth and exit dates on month ends, leap days and odd texts. */
  async function mixedFarm() {
    const farm = await testFarm();
    const births = [null, '', '2024-01-31', '2024-02-29', '2024-06-15', '2024-06-30', '2024-07-31', '2024-12-31', '2025-01-15', '2023-05-31', '2024-02-30', '2024-7-4'];
    const days = ['2024-03-31', '2024-06-30', '2024-09-15', '2024-11-30', '2025-02-28', '2025-05-31', '2025-06-15', '2025-06-20'];
    let seed = 7;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      // The high bits: the low ones of this generator repeat quickly.
      return Math.floor(seed / 65536) % n;
    };
    const statuses = ['active', 'active', 'sold', 'dead', 'culled'];
    for (let i = 1; i <= 240; i++) {
      const status = statuses[next(statuses.length)]!;
      const statusDate = status === 'active' || next(6) === 0 ? null : days[next(days.length)]!;
      farm.db.raw.run(
        'INSERT INTO animals (id, code, sex, birth_date, origin, entry_date, status, status_date, is_breeder) VALUES (?,?,?,?,?,?,?,?,?)',
        [i, `A${i}`, next(2) ? 'F' : 'M', births[next(births.length)]!, 'initial', days[next(3)]!, status, statusDate, next(2)],
      );
      if (next(4) === 0) farm.db.raw.run('INSERT INTO lambings (ewe_id, date) VALUES (?, ?)', [i, days[next(days.length)]!]);
    }
    return farm;
  }

  /** The counts as the animal list and the category rule give them. */
  async function expected(repo: FarmRepository, day: string, adultAge: number) {
    const active = await repo.listAnimals({ status: 'active' });
    const counts = { ewe: 0, ram: 0, hawli: 0, lamb_f: 0, lamb_m: 0 };
    for (const animal of active) counts[animal.category] += 1;
    const everyone = await repo.listAnimals({ status: 'all' });
    const herd = Array.from({ length: 12 }, (_, i) => addMonths(`${day.slice(0, 7)}-01`, i - 11).slice(0, 7)).map((month) => {
      const ref = month === day.slice(0, 7) ? day : monthEnd(month);
      const present = everyone.filter(
        (a) => a.entry_date <= ref && (a.status === 'active' || a.status_date == null || a.status_date > ref),
      );
      const ewes = present.filter((a) => a.sex === 'F' && animalCategory(a, adultAge, ref) === 'ewe').length;
      return { month, total: present.length, ewes };
    });
    return { counts, total: active.length, herd };
  }

  it.each([
    ['2025-06-15', 12],
    ['2025-02-28', 12],
    ['2024-12-31', 6],
    ['2025-03-30', 1],
  ])('agree with the animal list and the category rule at %s, adult at %i months', async (day, adultAge) => {
    const { repo } = await mixedFarm();
    await repo.saveSettings({ adultAgeMonths: adultAge });
    const board = await repo.dashboard(day);
    const want = await expected(repo, day, adultAge);
    expect({ counts: board.counts, total: board.total, herd: board.herd }).toEqual(want);
    expect(want.herd.some((m) => m.ewes > 0 && m.ewes < m.total)).toBe(true);
  });
});
