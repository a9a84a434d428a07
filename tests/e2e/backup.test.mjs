// The backup card and the reminder in both languages: back up now, an
// external folder chosen through the dialog, both copies listed, a restore
// after the question, an external folder that cannot be written, and the
// reminder a week after it was last closed.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { browserForFile, hostSql, newFarm, pickerInLanguage, startApp } from './steps.mjs';
import { eventually } from '../settle.mjs';

// The reminder's delay after the layout opens (ui/src/backup/reminderTiming.ts).
const REMIND_DELAY_MS = 4_000;

/** The texts these journeys look for, from the front end's dictionary `d`. */
const shared = (d) => ({
  settings: d.settings,
  backupNow: '💾 ' + d.backupNow,
  chooseFolder: '📁 ' + d.chooseFolder,
  remove: d.removeFolder,
  restore: '↺ ' + d.restore,
  saved: d.saved,
  restored: d.restored,
  folderUnwritableNow: d.sysErr_folderUnwritableNow,
  farmName: d.farmName,
  save: d.save,
});

const words = {
  ar: {
    ...shared(dictionaries.ar),
    externalFailed: 'تم حفظ النسخة في مجلد النسخ، لكن نسخها إلى المجلد الخارجي فشل: ',
    extTitle: '💾 نسخة احتياطية خارج البيسي',
    extLater: 'من بعد',
  },
  fr: {
    ...shared(dictionaries.fr),
    externalFailed: 'Sauvegarde faite dans le dossier des sauvegardes, mais la copie vers le dossier externe a échoué : ',
    extTitle: '💾 Sauvegarde hors du PC',
    extLater: 'Plus tard',
  },
};

const browser = await browserForFile();
const outside = mkdtempSync(join(tmpdir(), 'harvel-external-'));
after(() => rmSync(outside, { recursive: true, force: true }));

const listed = (card) =>
  card.locator('.backup-list tr').evaluateAll((rows) => rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));

for (const lang of ['ar', 'fr']) {
  const w = words[lang];

  test(`${lang}: back up, choose an external folder, see both copies, restore after the question`, async () => {
    const app = await startApp(browser);
    const { page, host } = app;
    const external = join(outside, lang);
    try {
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Sauvegarde');
      await page.locator('nav.nav').getByRole('button', { name: w.settings }).click();
      const card = page.locator('.card', { has: page.getByRole('button', { name: w.backupNow }) });
      await card.locator('.backup-paths').waitFor();
      await eventually(async () => assert.equal(await card.locator('.backup-paths dd').nth(2).textContent(), '—'));
      await eventually(async () => assert.equal(await card.getByRole('button', { name: w.remove }).count(), 0));
      await card.getByRole('button', { name: w.backupNow }).click();
      await page.locator('.toast', { hasText: w.saved }).waitFor();
      await card.locator('.backup-list tr', { hasText: '-manual' }).first().waitFor();
      await eventually(async () => assert.ok((await listed(card)).every(([, where]) => where === 'internal')));

      // The folder dialog answers with a folder that does not exist yet: the copy makes it.
      await host.queueDialogAnswers([external]);
      await card.getByRole('button', { name: w.chooseFolder }).click();
      await card.getByRole('button', { name: w.remove }).waitFor();
      await eventually(async () => assert.equal(await card.locator('.backup-paths dd').nth(2).textContent(), external));

      await card.getByRole('button', { name: w.backupNow }).click();
      await card.locator('.backup-list tr', { hasText: 'external' }).first().waitFor();
      await eventually(async () => {
        const [first, second] = await listed(card);
        assert.deepEqual([first[1], second[1]], ['internal', 'external']);
        assert.equal(first[0], second[0]);
      });

      const [{ version: schema }] = await hostSql(host, 'db_select', { sql: 'SELECT version FROM schema_version', params: [] });
      // A change after the backup, then the backup comes back.
      await page.getByLabel(w.farmName).fill('Nom changé');
      await page.locator('form').filter({ has: page.getByLabel(w.farmName) }).getByRole('button', { name: w.save, exact: true }).click();
      await page.locator('aside.sidebar', { hasText: 'Nom changé' }).waitFor();
      const breeds = page.locator('.card', { has: page.locator('.breed-row') });
      await breeds.locator('.breed-row input').first().fill('Sardi Atlas');
      await breeds.getByRole('button', { name: w.save, exact: true }).click();
      await page.waitForFunction(() => [...document.querySelectorAll('.breed-row input')].some((i) => i.value === 'Sardi Atlas'));
      // Declining the question changes nothing.
      await host.queueDialogAnswers(['No']);
      const asked = page.waitForResponse((r) => r.url().endsWith('/ipc/' + encodeURIComponent('plugin:dialog|message')));
      await card.getByRole('button', { name: w.restore }).first().click();
      assert.equal(await (await asked).json(), 'No');
      await eventually(async () => assert.equal(await page.getByLabel(w.farmName).inputValue(), 'Nom changé'));
      await host.queueDialogAnswers(['Yes']);
      await card.getByRole('button', { name: w.restore }).first().click();
      await page.locator('.toast', { hasText: w.restored }).waitFor();
      await page.locator('aside.sidebar', { hasText: 'Ferme Sauvegarde' }).waitFor();
      await eventually(async () => assert.equal(await page.getByLabel(w.farmName).inputValue(), 'Ferme Sauvegarde'));
      // The breed list comes back too, and there is nothing left to save.
      await page.waitForFunction(() => document.querySelector('.breed-row input')?.value === 'Sardi');
      await eventually(async () => assert.equal(await breeds.getByRole('button', { name: w.save, exact: true }).isDisabled(), true));
      // The restored farm is at the schema this program reads.
      const [{ version }] = await hostSql(host, 'db_select', { sql: 'SELECT version FROM schema_version', params: [] });
      assert.equal(version, schema);

      // An external folder that cannot be written: the backup is made, the card says the copy failed.
      await host.queueDialogAnswers(['/proc']);
      await card.getByRole('button', { name: w.chooseFolder }).click();
      await page.waitForFunction(() => document.querySelectorAll('.backup-paths dd')[2]?.textContent === '/proc');
      await card.getByRole('button', { name: w.backupNow }).click();
      const error = page.locator('.toast.err', { hasText: w.externalFailed });
      await error.waitFor();
      // The newest toast is that error, with no "saved" after it.
      await eventually(async () => assert.match(await page.locator('.toast').last().textContent(), /\(os error \d+\)$/));
      await card.getByRole('button', { name: w.remove }).click();
      await page.waitForFunction(() => document.querySelectorAll('.backup-paths dd')[2]?.textContent === '—');

      // A backups folder that cannot be written any more (a file in its place): the toast names it.
      const folder = await card.locator('.backup-paths dd').nth(1).textContent();
      rmSync(folder, { recursive: true });
      writeFileSync(folder, 'not a folder');
      try {
        await card.getByRole('button', { name: w.backupNow }).click();
        const named = w.folderUnwritableNow.replace('{path}', `\u2066${folder}\u2069`);
        await page.locator('.toast.err', { hasText: named }).waitFor();
        await eventually(async () => assert.match(await page.locator('.toast.err').last().textContent(), /File exists \(os error 17\)/));
        if (process.env.HARVEL_SHOTS) await page.screenshot({ path: join(process.env.HARVEL_SHOTS, `backup-folder-${lang}.png`) });
      } finally {
        rmSync(folder);
        mkdirSync(folder);
      }
    } finally {
      await app.stop();
    }
  });

  test(`${lang}: the reminder asks for an external folder a week after it was last closed`, async () => {
    const app = await startApp(browser);
    const { page } = app;
    try {
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Rappel');
      // The page's clock is driven from here: the reminder's delay passes at once.
      await page.clock.install();
      const asksForPaths = [];
      page.on('request', (r) => {
        if (r.url().endsWith('/ipc/get_paths')) asksForPaths.push(r.url());
      });
      // Closed six days ago: the reminder never asks for the folders, and nothing comes.
      await page.evaluate(() => localStorage.setItem('farm.extRemind', String(Date.now() - 6 * 86_400_000)));
      await page.reload();
      await page.locator('.farm-item').first().click();
      await page.locator('aside.sidebar').waitFor();
      await page.clock.fastForward(REMIND_DELAY_MS);
      // A request of the page after the delay: any request the reminder made is reported before it.
      await page.evaluate(() => fetch('/favicon.svg').then((r) => r.text()));
      assert.deepEqual(asksForPaths, []);
      await eventually(async () => assert.equal(await page.getByRole('dialog').count(), 0));

      // Closed eight days ago: it comes once the delay has passed.
      await page.evaluate(() => localStorage.setItem('farm.extRemind', String(Date.now() - 8 * 86_400_000)));
      await page.reload();
      await page.locator('.farm-item').first().click();
      await page.locator('aside.sidebar').waitFor();
      const dialog = page.getByRole('dialog', { name: w.extTitle });
      await page.clock.fastForward(REMIND_DELAY_MS);
      await dialog.waitFor();
      await dialog.getByRole('button', { name: w.extLater }).click();
      await dialog.waitFor({ state: 'detached' });
      const stored = Number(await page.evaluate(() => localStorage.getItem('farm.extRemind')));
      assert.ok(Date.now() - stored < 60_000);
    } finally {
      await app.stop();
    }
  });
}
