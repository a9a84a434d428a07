// A farm whose file was damaged: the picker shows why it does not open, offers
// the farm's backups, and restoring one opens the farm with its data again.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { browserForFile, hostSql, newFarm, pickerInLanguage, startApp, switchFarm } from './steps.mjs';

/** The texts these journeys look for, from the front end's dictionary `d`. */
const shared = (d) => ({
  title: d.farmRestoreTitle,
  close: d.backupKindClose,
});

const texts = {
  ar: shared(dictionaries.ar),
  fr: shared(dictionaries.fr),
};

const browser = await browserForFile();

for (const lang of ['ar', 'fr']) {
  test(`a damaged farm comes back from one of its backups (${lang})`, async () => {
    const app = await startApp(browser);
    const { page, host } = app;
    try {
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Atlas');
      await hostSql(host, 'db_execute', {
        sql: "INSERT INTO animals (code, sex, status, origin, entry_date) VALUES ('K-1', 'F', 'active', 'initial', '2024-01-01')",
        params: [],
      });
      await switchFarm(page, lang); // the close backup holds the ewe

      // The farm's file loses its header.
      const file = join(host.dataDir, 'morva.db');
      const bytes = readFileSync(file);
      bytes.fill(0x78, 0, 100);
      writeFileSync(file, bytes);

      await page.locator('.farm-item', { hasText: 'Atlas' }).click();
      const panel = page.getByRole('region', { name: texts[lang].title });
      await panel.waitFor();
      assert.equal(await page.locator('.farm-err').textContent(), 'file is not a database');
      const choices = panel.getByRole('button');
      assert.ok((await choices.count()) >= 2);
      const close = panel.getByRole('button', { name: texts[lang].close });
      assert.match(await close.textContent(), /^🗂 \d{2}\/\d{2}\/\d{4} \d{2}:\d{2} · /);

      await host.queueDialogAnswers(['Yes']);
      await close.click();
      await page.locator('aside.sidebar').waitFor();
      assert.equal(await page.locator('.brand-name').textContent(), 'Atlas');
      const rows = await hostSql(host, 'db_select', { sql: 'SELECT code FROM animals', params: [] });
      assert.deepEqual(rows, [{ code: 'K-1' }]);
      // The damaged file is kept aside, never deleted.
      assert.deepEqual(readFileSync(join(host.dataDir, 'morva.db.bad')).subarray(0, 100), Buffer.alloc(100, 0x78));
    } finally {
      await app.stop();
    }
  });
}
