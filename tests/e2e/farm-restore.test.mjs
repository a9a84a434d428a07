// A farm whose file was damaged: the picker shows why it does not open, offers
// the farm's backups, and restoring one opens the farm with its data again.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { browserForFile, hostSql, newFarm, pickerInLanguage, startApp, switchFarm } from './steps.mjs';
import { eventually } from '../settle.mjs';

/** The texts these journeys look for, from the front end's dictionary `d`. */
const shared = (d) => ({
  title: d.farmRestoreTitle,
  close: d.backupKindClose,
});

const texts = {
  ar: {
    ...shared(dictionaries.ar),
    damaged: 'ملف الضيعة تالف أو ليس ملف ضيعة.\nالتفاصيل: \u2068file is not a database\u2069',
    // The sentence says all the host's text does: no details line.
    missing: 'ملف الضيعة (morva.db) غير موجود.',
    aside: 'الضيعة كما كانت قبل الاسترجاع الفاشل',
  },
  fr: {
    ...shared(dictionaries.fr),
    damaged: "Le fichier de la ferme est abîmé ou n'est pas un fichier de ferme.\nDétails: \u2068file is not a database\u2069",
    missing: 'Le fichier de la ferme (morva.db) est introuvable.',
    aside: "La ferme telle qu'elle était avant la restauration échouée",
  },
};

const browser = await browserForFile();

/** The farm Atlas, new, holding the ewe K-1. */
async function atlasWithOneEwe(page, host, lang) {
  await pickerInLanguage(page, lang);
  await newFarm(page, lang, 'Atlas');
  await hostSql(host, 'db_execute', {
    sql: "INSERT INTO animals (code, sex, status, origin, entry_date) VALUES ('K-1', 'F', 'active', 'initial', '2024-01-01')",
    params: [],
  });
}

for (const lang of ['ar', 'fr']) {
  test(`a damaged farm comes back from one of its backups (${lang})`, async () => {
    const app = await startApp(browser);
    const { page, host } = app;
    try {
      await atlasWithOneEwe(page, host, lang);
      await switchFarm(page, lang); // the close backup holds the ewe

      // The farm's file loses its header.
      const file = join(host.dataDir, 'morva.db');
      const bytes = readFileSync(file);
      bytes.fill(0x78, 0, 100);
      writeFileSync(file, bytes);

      await page.locator('.farm-item', { hasText: 'Atlas' }).click();
      const panel = page.getByRole('region', { name: texts[lang].title });
      await panel.waitFor();
      await eventually(async () => assert.equal(await page.locator('.farm-err').textContent(), texts[lang].damaged));
      const choices = panel.getByRole('button');
      // The day's backup taken as the new farm opened, before its first migrations, holds
      // no table and is not offered: only the close backup is.
      await eventually(async () => assert.equal(await choices.count(), 1));
      const close = panel.getByRole('button', { name: texts[lang].close });
      await eventually(async () => assert.match(await close.textContent(), /^🗂 \d{2}\/\d{2}\/\d{4} \d{2}:\d{2} · /));

      await host.queueDialogAnswers(['Yes']);
      await close.click();
      await page.locator('aside.sidebar').waitFor();
      await eventually(async () => assert.equal(await page.locator('.brand-name').textContent(), 'Atlas'));
      const rows = await hostSql(host, 'db_select', { sql: 'SELECT code FROM animals', params: [] });
      assert.deepEqual(rows, [{ code: 'K-1' }]);
      // The damaged file is kept aside, never deleted.
      assert.deepEqual(readFileSync(join(host.dataDir, 'morva.db.bad')).subarray(0, 100), Buffer.alloc(100, 0x78));
    } finally {
      await app.stop();
    }
  });
}

const shots = process.env.HARVEL_SHOTS;

for (const lang of ['ar', 'fr']) {
  test(`a farm left aside by a failed restore is offered first and comes back (${lang})`, async () => {
    const app = await startApp(browser);
    const { page, host } = app;
    try {
      await atlasWithOneEwe(page, host, lang);
      await switchFarm(page, lang);
      // What an earlier restore left behind: the whole farm aside, its file gone.
      renameSync(join(host.dataDir, 'morva.db'), join(host.dataDir, 'morva.db.bad'));

      await page.locator('.farm-item', { hasText: 'Atlas' }).click();
      const panel = page.getByRole('region', { name: texts[lang].title });
      await panel.waitFor();
      await eventually(async () => assert.equal(await page.locator('.farm-err').textContent(), texts[lang].missing));
      const first = panel.getByRole('button').first();
      await eventually(async () => assert.equal(await first.textContent(), '🗂 ' + texts[lang].aside));
      if (shots) {
        mkdirSync(shots, { recursive: true });
        for (const [w, h] of [[1360, 860], [1024, 680]]) {
          await page.setViewportSize({ width: w, height: h });
          await page.screenshot({ path: join(shots, `picker-aside-${lang}-${w}.png`) });
        }
      }

      await host.queueDialogAnswers(['Yes']);
      await first.click();
      await page.locator('aside.sidebar').waitFor();
      const rows = await hostSql(host, 'db_select', { sql: 'SELECT code FROM animals', params: [] });
      assert.deepEqual(rows, [{ code: 'K-1' }]);
    } finally {
      await app.stop();
    }
  });
}
