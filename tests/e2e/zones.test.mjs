// The zones page in each language: two zones made, a taken name refused,
// animals moved into one and then between them, the counts and the
// over-capacity bar, and the way to a zone's animals.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { countText, dictionaries } from './dictionary.mjs';
import { firstCells, flockApp, flockTexts, localDay, openPage, toast } from './flock.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

/** Two adult ewes, a breeding ram and a young lamb, all without a zone. */
async function seedFlock(host) {
  const animals = [
    ['S-0001', 'F', '2019-03-01', 0],
    ['S-0002', 'F', '2020-03-01', 0],
    ['S-0003', 'M', '2020-05-01', 1],
    ['S-0004', 'F', localDay(-20), 0],
  ];
  await hostSql(host, 'db_batch', {
    stmts: animals.map((row) => ({
      sql: "INSERT INTO animals (code, sex, birth_date, is_breeder, origin, entry_date) VALUES (?, ?, ?, ?, 'initial', '2024-01-01')",
      params: row,
    })),
  });
}

async function newZone(page, t, name, capacity) {
  await page.getByRole('button', { name: t.newZone }).first().click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('textbox', { name: t.zoneName }).fill(name);
  if (capacity) await dialog.getByRole('textbox', { name: t.capacity }).fill(capacity);
  await dialog.getByRole('button', { name: t.save }).click();
  return dialog;
}

/** Opens the move dialog of a zone, picks with the filters given, and moves. */
async function moveInto(page, t, zone, pick = async () => {}) {
  await page.getByRole('region', { name: zone }).getByRole('button', { name: t.moveHere }).click();
  const dialog = page.getByRole('dialog');
  await pick(dialog);
  await dialog.getByRole('checkbox', { name: new RegExp(t.selectAll) }).check();
  await dialog.getByRole('button', { name: new RegExp(`^⇄ `) }).click();
  await toast(page, 'ok', t.moved);
  await dialog.waitFor({ state: 'detached' });
}

const heads = (page, zone) => page.getByRole('region', { name: zone }).locator('.zone-count').textContent();

for (const lang of ['ar', 'fr']) {
  test(`zones page in ${lang}: make two zones, move animals into and between them, see the counts`, async () => {
    const t = flockTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة المناطق' : 'Ferme des Zones');
    try {
      const { page, host } = app;
      await seedFlock(host);
      await openPage(page, lang, 'zones');

      await (await newZone(page, t, 'Bergerie', '2')).waitFor({ state: 'detached' });
      await (await newZone(page, t, 'Parc', '')).waitFor({ state: 'detached' });
      const refused = await newZone(page, t, ' Bergerie ', '');
      await toast(page, 'err', t.errNameTaken);
      await eventually(async () => assert.equal(await refused.getByRole('textbox', { name: t.zoneName }).inputValue(), ' Bergerie '));
      await refused.getByRole('button', { name: t.cancel }).click();
      const [{ n }] = await hostSql(host, 'db_select', { sql: 'SELECT COUNT(*) AS n FROM zones', params: [] });
      assert.equal(n, 2);

      // The four animals without a zone go to the sheepfold: above its capacity of 2.
      await page.getByRole('region', { name: t.noZone }).waitFor();
      await moveInto(page, t, 'Bergerie');
      await page.getByRole('region', { name: t.noZone }).waitFor({ state: 'detached' });
      await eventually(async () => assert.equal((await heads(page, 'Bergerie')).replace(/\s+/g, ' ').trim(), `${countText(dictionaries[lang], lang, 'headsN', 4)} / 2`));
      await eventually(async () => assert.equal(await page.getByRole('region', { name: 'Bergerie' }).locator('.progress.over').count(), 1));

      // The ewes of the sheepfold go on to the pen.
      await moveInto(page, t, 'Parc', async (dialog) => {
        await dialog.getByRole('combobox', { name: t.fromZone }).selectOption({ label: `${t.fromZone}: Bergerie` });
        await dialog.getByRole('combobox', { name: t.category }).selectOption({ label: t.ewe });
      });
      await page.getByRole('region', { name: 'Bergerie' }).locator('.progress:not(.over)').waitFor();
      await eventually(async () => assert.equal((await heads(page, 'Bergerie')).replace(/\s+/g, ' ').trim(), `${countText(dictionaries[lang], lang, 'headsN', 2)} / 2`));
      await eventually(async () => assert.equal((await heads(page, 'Parc')).replace(/\s+/g, ' ').trim(), `${countText(dictionaries[lang], lang, 'headsN', 2)}`));
      await eventually(async () => assert.equal(await page.getByRole('region', { name: 'Parc' }).getByRole('progressbar').count(), 0));

      await page.getByRole('region', { name: 'Parc' }).getByRole('button', { name: t.showAnimals }).click();
      await page.getByRole('heading', { name: `${t.nav.animals} (2)` }).waitFor();
      await eventually(async () => assert.deepEqual(await firstCells(page), ['S-0002', 'S-0001']));

      // Deleting the pen leaves its ewes without a zone; the animals filter on it falls back to all.
      await openPage(page, lang, 'zones');
      await host.queueDialogAnswers(['Yes']);
      await page.getByRole('region', { name: 'Parc' }).getByRole('button', { name: t.delete }).click();
      await page.getByRole('region', { name: 'Parc' }).waitFor({ state: 'detached' });
      await eventually(async () => assert.equal((await heads(page, t.noZone)).replace(/\s+/g, ' ').trim(), `${countText(dictionaries[lang], lang, 'headsN', 2)}`));
      await openPage(page, lang, 'animals');
      await page.getByRole('heading', { name: `${t.nav.animals} (4)` }).waitFor();
      await eventually(async () => assert.equal(await page.getByRole('combobox', { name: t.zone }).inputValue(), 'all'));
    } finally {
      await app.stop();
    }
  });
}
