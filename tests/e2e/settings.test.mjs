// The settings page in both languages: the general form and its bounds, the
// form following the sidebar's buttons, a breed renamed across the flock,
// and the audit log.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { browserForFile, documentState, hostSql, newFarm, pickerInLanguage, startApp, texts } from './steps.mjs';
import { eventTexts, fieldRefusal } from './events.mjs';
import { toast } from './flock.mjs';
import { eventually } from '../settle.mjs';

/** The texts these journeys look for, from the front end's dictionary `d`. */
const shared = (d) => ({
  settings: '⚙️ ' + d.settings,
  gestation: d.gestationDays,
  alert: d.lambAlertDays,
  adult: d.adultAge,
  save: d.save,
  saved: d.saved,
  breeds: d.breedsTitle,
});

const words = {
  ar: shared(dictionaries.ar),
  fr: shared(dictionaries.fr),
};

const browser = await browserForFile();

async function openSettings(page, lang) {
  await page.locator('nav.nav').getByRole('button', { name: words[lang].settings.slice(3) }).click();
  await page.getByRole('heading', { name: words[lang].settings }).waitFor();
}

const setting = async (host, key) =>
  (await hostSql(host, 'db_select', { sql: 'SELECT value FROM settings WHERE key = ?', params: [key] }))[0]?.value;

for (const lang of ['ar', 'fr']) {
  const w = words[lang];

  test(`${lang}: the general settings refuse out-of-range numbers, follow the sidebar, and apply on save`, async () => {
    const app = await startApp(browser);
    const { page, host } = app;
    try {
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Réglages');
      await openSettings(page, lang);
      const general = page.locator('.card', { has: page.getByLabel(w.gestation) });
      // Untouched, the form follows the theme chosen in the sidebar.
      const darkToggle = general.getByRole('button', { name: texts[lang].dark });
      await page.locator('aside.sidebar').getByRole('button', { name: texts[lang].dark }).click();
      await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
      await eventually(async () => assert.equal(await darkToggle.getAttribute('aria-pressed'), 'true'));
      const d = eventTexts[lang];
      for (const [label, value, code, limit] of [
        [w.gestation, '129', 'min', { min: 130 }],
        [w.gestation, '171', 'max', { max: 170 }],
        [w.alert, '0', 'min', { min: 1 }],
        [w.alert, '121', 'max', { max: 120 }],
        [w.adult, '5', 'min', { min: 6 }],
        [w.adult, '25', 'max', { max: 24 }],
        [w.adult, '12.5', 'whole', {}],
      ]) {
        const input = general.getByLabel(label);
        const before = await input.inputValue();
        await input.fill(value);
        await general.getByRole('button', { name: w.save, exact: true }).click();
        await toast(page, 'err', fieldRefusal(d, code, label, limit));
        await eventually(async () => assert.equal(await input.evaluate((el) => el === document.activeElement), true, `${label} ${value}`));
        await input.fill(before);
      }
      await eventually(async () => assert.equal(await setting(host, 'gestationDays'), undefined));


      const other = lang === 'ar' ? 'fr' : 'ar';
      await general.getByLabel(w.gestation).fill('148');
      await general.getByRole('button', { name: texts[lang].light }).click();
      await general.getByRole('button', { name: texts[other].language, exact: true }).click();
      // Nothing changes before the save.
      await eventually(async () => assert.equal((await documentState(page)).lang, lang));
      await general.getByRole('button', { name: w.save, exact: true }).click();
      await page.getByRole('heading', { name: words[other].settings }).waitFor();
      await eventually(async () => {
        const state = await documentState(page);
        assert.deepEqual([state.lang, state.dir, state.theme], [other, texts[other].dir, 'light']);
      });
      await eventually(async () => assert.equal(await setting(host, 'gestationDays'), '148'));
      await eventually(async () => assert.equal(await page.getByLabel(words[other].gestation).inputValue(), '148'));
    } finally {
      await app.stop();
    }
  });

  test(`${lang}: renaming a breed renames it on the animals; the audit log shows the change`, async () => {
    const app = await startApp(browser);
    const { page, host } = app;
    try {
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Races');
      await hostSql(host, 'db_batch', {
        stmts: [
          ['S-0001', 'Sardi'],
          ['S-0002', 'Sardi'],
          ['S-0003', 'Timahdite'],
        ].map((params) => ({
          sql: "INSERT INTO animals (code, sex, breed, origin, entry_date) VALUES (?, 'F', ?, 'initial', '2024-01-01')",
          params,
        })),
      });
      await openSettings(page, lang);
      const card = page.locator('.card', { has: page.getByRole('heading', { name: '🧬 ' + w.breeds }) });
      const save = card.getByRole('button', { name: w.save, exact: true });
      await eventually(async () => assert.equal(await save.isDisabled(), true));
      const first = card.locator('.breed-row input').first();
      await eventually(async () => assert.equal(await first.inputValue(), 'Sardi'));
      await first.fill('Sardi Atlas');
      // A repeat of a kept name is dropped by the save; the rows show the list kept.
      await card.locator('.breed-add input').fill('Timahdite');
      await card.locator('.breed-add').getByRole('button').click();
      await card.locator('.breed-add input').fill('   ');
      await card.locator('.breed-add').getByRole('button').click();
      await save.click();
      await page.locator('.toast', { hasText: w.saved }).waitFor();
      const rows = await hostSql(host, 'db_select', { sql: 'SELECT code, breed FROM animals ORDER BY code', params: [] });
      assert.deepEqual(
        rows.map((r) => r.breed),
        ['Sardi Atlas', 'Sardi Atlas', 'Timahdite'],
      );
      await page.waitForFunction(() => document.querySelectorAll('.breed-row').length === 7);
      await eventually(async () => assert.equal(await save.isDisabled(), true));

      const audit = page.locator('.card', { has: page.getByRole('heading', { name: /📜/ }) });
      const newest = audit.locator('tbody tr').first();
      await newest.getByText('breeds').waitFor();
      await eventually(async () => {
        const cells = await newest.locator('td').allTextContents();
        assert.match(cells[0], /^\d\d\/\d\d\/\d{4} \d\d:\d\d$/);
        assert.equal(cells[1], 'update');
        assert.match(cells[3], /"from":"Sardi","to":"Sardi Atlas"/);
      });
      // Stored details are text, never markup.
      await eventually(async () => assert.equal(await audit.locator('tbody b, tbody a, tbody img').count(), 0));
    } finally {
      await app.stop();
    }
  });
}
