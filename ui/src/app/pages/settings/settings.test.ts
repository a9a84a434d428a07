import { describe, expect, it } from 'vitest';
import { settingsDefaults } from '../../../data/rules';
import { testFarm } from '../../../test/farm';
import { auditTime } from './AuditLogCard';
import { breedsChanged, renamesOf, rowsOf } from './breedRows';
import { formOf, settingsOf } from './generalForm';

describe('breed rows', () => {
  const saved = ['Sardi', "D'man"];
  it.each([
    ['unchanged', rowsOf(saved), false],
    ['renamed', [{ from: 'Sardi', to: 'Sardi Atlas' }, { from: "D'man", to: "D'man" }], true],
    ['reordered', [{ from: "D'man", to: "D'man" }, { from: 'Sardi', to: 'Sardi' }], true],
    ['one removed', [{ from: 'Sardi', to: 'Sardi' }], true],
    ['one added', [...rowsOf(saved), { from: '', to: 'Timahdite' }], true],
  ])('%s: changed = %s', (_, rows, changed) => {
    expect(breedsChanged(rows, saved)).toBe(changed);
  });

  it('renames only saved names that were edited', () => {
    expect(renamesOf([{ from: 'Sardi', to: 'Sardi Atlas' }, { from: "D'man", to: "D'man" }, { from: '', to: 'Neuve' }])).toEqual([
      { from: 'Sardi', to: 'Sardi Atlas' },
    ]);
  });

  it('rebuilt from the list the repository kept, the save has nothing left to do', async () => {
    const { repo } = await testFarm();
    const rows = [{ from: 'Sardi', to: ' Sardi Atlas ' }, { from: '', to: 'Timahdite' }, ...rowsOf(['Timahdite'])];
    await repo.saveBreeds(
      rows.map((r) => r.to),
      renamesOf(rows),
    );
    const kept = (await repo.getSettings()).breeds.split('\n');
    expect(kept).toEqual(['Sardi Atlas', 'Timahdite']);
    expect(breedsChanged(rowsOf(kept), kept)).toBe(false);
  });
});

describe('the general form', () => {
  it('writes its seven fields as numbers and text, nothing else', () => {
    const form = { ...formOf({ ...settingsDefaults, farmName: 'Ferme' }), gestationDays: '148', farmName: '  Ferme du Sud ' };
    expect(settingsOf(form)).toEqual({
      farmName: 'Ferme du Sud',
      targetEwes: 1000,
      gestationDays: 148,
      lambAlertDays: 21,
      adultAgeMonths: 12,
      lang: 'ar',
      theme: 'light',
    });
  });

  it('reads and sends only the fields the farmer changed', async () => {
    const { repo, db } = await testFarm();
    // A target an older copy stored past today's bound.
    await db.execute("INSERT INTO settings (key, value) VALUES ('targetEwes', '10000000000000')");
    const saved = formOf(await repo.getSettings());
    const changes = settingsOf({ ...saved, gestationDays: '148' }, undefined, undefined, saved);
    expect(changes).toEqual({ gestationDays: 148 });
    await repo.saveSettings(changes);
    expect((await repo.getSettings()).gestationDays).toBe(148);
    expect(() => settingsOf({ ...saved, targetEwes: '20000000000000' }, undefined, undefined, saved)).toThrow(
      expect.objectContaining({ code: 'field_max' }),
    );
  });

  it.each([
    [{ farmName: '   ' }, 'field_required'],
    [{ targetEwes: '2.5' }, 'field_whole'],
    [{ targetEwes: '0' }, 'field_min'],
    [{ gestationDays: '' }, 'field_required'],
    [{ lambAlertDays: '121' }, 'field_max'],
    [{ adultAgeMonths: 'douze' }, 'field_number'],
  ])('refuses %j', (changes, code) => {
    const form = { ...formOf({ ...settingsDefaults, farmName: 'Ferme' }), ...changes };
    expect(() => settingsOf(form)).toThrow(expect.objectContaining({ code }));
  });
});

it('shows an audit time stamp as its date and hours and minutes', () => {
  expect(auditTime('2024-03-07 14:05:09')).toBe('07/03/2024 14:05');
});
