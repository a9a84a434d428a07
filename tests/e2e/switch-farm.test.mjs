// Switching farm and coming back: the picker lists each farm with its head
// counts and marks the last one opened; an opened farm starts afresh on its
// dashboard, and a farm left on its setup form shows the form again.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import {
  appForFile,
  createFarm,
  documentState,
  goTo,
  hostSql,
  newFarm,
  onPage,
  pickerFarms,
  pickerInLanguage,
  switchFarm,
  texts,
} from './steps.mjs';
import { eventually } from '../settle.mjs';

const t = texts.fr;
const app = await appForFile();
const { page } = app;

before(async () => {
  await pickerInLanguage(page, 'fr');
});

const openFromPicker = (name) => page.locator('.farm-item', { hasText: name }).click();

test('the picker shows the counts of the farm just left, marked as the last opened', async () => {
  await newFarm(page, 'fr', 'Ferme A');
  // Two adult ewes, a ram, and a ewe already sold, which no longer counts.
  const animals = [
    ['A1', 'F', '2020-03-01', 'active'],
    ['A2', 'F', '2019-11-15', 'active'],
    ['A3', 'M', '2021-01-10', 'active'],
    ['A4', 'F', '2018-05-02', 'sold'],
  ];
  await hostSql(app.host, 'db_batch', {
    stmts: animals.map((row) => ({
      sql: "INSERT INTO animals (code, sex, birth_date, status, origin, entry_date) VALUES (?, ?, ?, ?, 'initial', '2024-01-01')",
      params: row,
    })),
  });
  await switchFarm(page, 'fr');
  await eventually(async () => assert.deepEqual(await pickerFarms(page), [['Ferme A', t.farmCounts(3, 2), t.lastOpened]]));
  await eventually(async () => assert.equal((await documentState(page)).title, 'Harvel — Farm'));
});

test('a second farm is added by the add button, whose form can be cancelled', async () => {
  await page.getByRole('button', { name: t.addFarm }).click();
  await page.locator('.farm-form').getByRole('button', { name: 'Annuler' }).click();
  await eventually(async () => assert.equal(await page.getByLabel(t.newFarmName).count(), 0));
  await newFarm(page, 'fr', 'Ferme B');
  await goTo(page, 'fr', 'animals');
  await onPage(page, 'fr', 'animals');
  await switchFarm(page, 'fr');
  await eventually(async () => assert.deepEqual(await pickerFarms(page), [
    ['Ferme A', t.farmCounts(3, 2), null],
    ['Ferme B', t.farmCounts(0, 0), t.lastOpened],
  ]));
});

test('coming back to a farm opens it on its dashboard with no way back', async () => {
  await openFromPicker('Ferme A');
  await page.locator('aside.sidebar').waitFor();
  await eventually(async () => assert.equal(await page.locator('.brand-name').textContent(), 'Ferme A'));
  await eventually(async () => assert.equal((await documentState(page)).title, 'Ferme A — Farm'));
  await eventually(async () => assert.equal(await page.locator('nav.nav [aria-current=page]').textContent(), `📊${t.nav.dashboard}`));
  await eventually(async () => assert.equal(await page.getByRole('button', { name: t.back }).count(), 0));
  await switchFarm(page, 'fr');
  await eventually(async () => assert.deepEqual(
    (await pickerFarms(page)).map(([name, , badge]) => [name, badge]),
    [
      ['Ferme A', t.lastOpened],
      ['Ferme B', null],
    ],
  ));
});

test('a farm left on its setup form shows the form again when opened', async () => {
  await createFarm(page, 'fr', 'Ferme C');
  await page.locator('.setup-card').getByRole('button', { name: t.switchFarm }).click();
  await page.locator('.farm-item', { hasText: 'Ferme C' }).waitFor();
  await eventually(async () => assert.equal((await pickerFarms(page))[2][2], t.lastOpened));
  await openFromPicker('Ferme C');
  await page.getByRole('heading', { name: t.welcome }).waitFor();
  await eventually(async () => assert.equal(await page.getByLabel(t.farmName).inputValue(), 'Ferme C'));
});
