// The animals page in each language: a group of ewes and a ram entered with
// a zone, a refused group left unwritten, and the filters by status,
// category and zone, and one ewe edited from her card.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { firstCells, flockApp, flockTexts, openPage, toast } from './flock.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

async function animalCount(host) {
  const [row] = await hostSql(host, 'db_select', { sql: 'SELECT COUNT(*) AS n FROM animals', params: [] });
  return row.n;
}

for (const lang of ['ar', 'fr']) {
  test(`animals page in ${lang}: enter a group and a ram in a zone, refuse a group with an ear tag, filter, edit a ewe`, async () => {
    const t = flockTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة القطيع' : 'Ferme du Troupeau');
    try {
      const { page, host } = app;
      await hostSql(host, 'db_batch', { stmts: [{ sql: "INSERT INTO zones (name, capacity) VALUES ('Bergerie', 20)", params: [] }] });
      await openPage(page, lang, 'animals');
      await page.getByText(t.noAnimals).waitFor();

      // A group keeps an ear tag typed before the count was raised: refused, nothing written.
      await page.getByRole('button', { name: t.addAnimal }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('textbox', { name: t.earTag }).fill('77');
      await dialog.getByRole('textbox', { name: new RegExp(`^${t.count}`) }).fill('3');
      await dialog.getByRole('combobox', { name: t.zone }).selectOption({ label: 'Bergerie' });
      await dialog.getByRole('button', { name: `${t.save} (3)` }).click();
      await toast(page, 'err', t.errEarTagGroup);
      await eventually(async () => assert.equal(await animalCount(host), 0));

      // Back to one animal, the ear tag emptied, then the group again.
      await dialog.getByRole('textbox', { name: new RegExp(`^${t.count}`) }).fill('1');
      await dialog.getByRole('textbox', { name: t.earTag }).fill('');
      await dialog.getByRole('textbox', { name: new RegExp(`^${t.count}`) }).fill('3');
      await dialog.getByRole('button', { name: `${t.save} (3)` }).click();
      await dialog.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saved);

      await page.getByRole('button', { name: t.addAnimal }).click();
      await dialog.getByRole('group', { name: t.sex }).getByRole('button', { name: t.male }).click();
      await dialog.getByRole('button', { name: t.breeder }).click();
      await dialog.getByRole('combobox', { name: t.zone }).selectOption({ label: 'Bergerie' });
      await dialog.getByRole('textbox', { name: t.earTag }).fill('R-9');
      await dialog.getByRole('button', { name: t.save, exact: true }).click();
      await dialog.waitFor({ state: 'detached' });

      await page.getByRole('heading', { name: `${t.nav.animals} (4)` }).waitFor();
      await eventually(async () => assert.deepEqual(await firstCells(page), ['S-0004', 'S-0003', 'S-0002', 'S-0001']));
      const [ram] = await hostSql(host, 'db_select', {
        sql: "SELECT a.sex, a.is_breeder, a.ear_tag, z.name AS zone FROM animals a JOIN zones z ON z.id = a.zone_id WHERE a.code = 'S-0004'",
        params: [],
      });
      assert.deepEqual(ram, { sex: 'M', is_breeder: 1, ear_tag: 'R-9', zone: 'Bergerie' });

      const category = page.getByRole('combobox', { name: t.category });
      await category.selectOption({ label: t.ram });
      await page.getByRole('heading', { name: `${t.nav.animals} (1)` }).waitFor();
      await eventually(async () => assert.deepEqual(await firstCells(page), ['S-0004']));
      await category.selectOption({ label: t.ewe });
      await page.getByRole('heading', { name: `${t.nav.animals} (3)` }).waitFor();
      await category.selectOption({ label: t.all });

      const zone = page.getByRole('combobox', { name: t.zone });
      await zone.selectOption({ label: t.noZone });
      await page.getByText(t.noAnimals).waitFor();
      await zone.selectOption({ label: '🏡 Bergerie' });
      await page.getByRole('heading', { name: `${t.nav.animals} (4)` }).waitFor();

      const status = page.getByRole('combobox', { name: t.status });
      await status.selectOption({ label: t.sold });
      await page.getByText(t.noAnimals).waitFor();
      await status.selectOption({ label: t.all });
      await page.getByRole('heading', { name: `${t.nav.animals} (4)` }).waitFor();
      await eventually(async () => assert.equal(await page.locator('.table .badge.active').count(), 4));

      // One ewe edited from her card: the new name and ear tag are shown and
      // stored, and her photo and notes, which the list rows lack, are kept.
      const photo = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
      await hostSql(host, 'db_batch', {
        stmts: [{ sql: "UPDATE animals SET photo = ?, notes = 'boite' WHERE code = 'S-0001'", params: [photo] }],
      });
      await page.getByRole('cell', { name: 'S-0001' }).click();
      await page.getByRole('heading', { name: `${t.animalCard}: S-0001` }).waitFor();
      await page.getByRole('button', { name: t.edit }).click();
      await eventually(async () => assert.equal(await dialog.getByRole('textbox', { name: t.notes }).inputValue(), 'boite'));
      await dialog.getByRole('textbox', { name: t.earTag }).fill('E-12');
      await dialog.getByRole('textbox', { name: t.name, exact: true }).fill('Noiraude');
      await dialog.getByRole('button', { name: t.save, exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.getByRole('heading', { name: `${t.animalCard}: S-0001 · #E-12 · Noiraude` }).waitFor();
      const [ewe] = await hostSql(host, 'db_select', {
        sql: "SELECT name, ear_tag, photo, notes, sex FROM animals WHERE code = 'S-0001'",
        params: [],
      });
      assert.deepEqual(ewe, { name: 'Noiraude', ear_tag: 'E-12', photo, notes: 'boite', sex: 'F' });
    } finally {
      await app.stop();
    }
  });
}
