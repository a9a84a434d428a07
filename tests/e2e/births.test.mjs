// The births page in each language: a lambing of two lambs, one stillborn,
// at the alert age; a future day refused; the lamb alert with its age in the
// danger colour, then vaccinated and separated for all.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, localDay, toast } from './flock.mjs';
import { eventTexts, fieldRefusal, openMenu, scalar, seedAnimals } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

for (const lang of ['ar', 'fr']) {
  test(`births page in ${lang}: two lambs, one stillborn, then the alert handled for all`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الولادات' : 'Ferme des Naissances');
    try {
      const { page, host } = app;
      await seedAnimals(host, [
        ['S-0001', 'F', '2020-01-01', 0, null, '45'],
        ['S-0002', 'M', '2019-01-01', 1],
      ]);
      await hostSql(host, 'db_batch', { stmts: [{ sql: "INSERT INTO treatment_types (name, kind) VALUES ('Enterotox', 'vaccine')", params: [] }] });
      await openMenu(page, t.births);

      await page.getByRole('button', { name: `+ ${t.newBirth}` }).click();
      const dialog = page.getByRole('dialog', { name: t.newBirth });
      await dialog.getByRole('combobox', { name: t.ewe }).selectOption({ label: 'S-0001 · #45' });
      await dialog.getByRole('combobox', { name: t.sire }).selectOption({ label: 'S-0002' });
      await dialog.getByRole('button', { name: `+ ${t.addLamb}` }).click();
      const second = dialog.getByRole('group', { name: `${t.lambN} 2` });
      await second.getByRole('button', { name: `♂ ${t.male}` }).click();
      await second.getByRole('button', { name: t.bornDead }).click();

      // Tomorrow is refused and writes nothing.
      await dialog.getByLabel(t.date, { exact: true }).fill(localDay(1));
      await dialog.getByRole('button', { name: t.save }).click();
      await toast(page, 'err', fieldRefusal(t, 'future', t.date));
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM lambings'), 0));

      await dialog.getByLabel(t.date, { exact: true }).fill(localDay(-21));
      await dialog.getByRole('button', { name: t.save }).click();
      await dialog.waitFor({ state: 'detached' });
      await eventually(async () => assert.deepEqual(await hostSql(host, 'db_select', { sql: 'SELECT born_alive, stillborn FROM lambings', params: [] }), [
        { born_alive: 1, stillborn: 1 },
      ]));
      await page.locator('.card:not(.alert-card) tbody tr', { hasText: '#45' }).waitFor();

      // The lamb is at the alert age: listed, its age in the danger colour.
      const alerts = page.locator('.alert-card');
      await alerts.getByText(t.lambAlertTitle.replace('{n}', '21')).waitFor();
      await eventually(async () => assert.equal(await alerts.locator('b.neg').textContent(), '21'));
      await alerts.getByRole('button', { name: `💉 ${t.vaccinate} (${t.all2})` }).click();
      const treat = page.getByRole('dialog', { name: t.newTreatment });
      await treat.getByText(`— 1 ${t.selected}`).waitFor();
      await treat.getByRole('combobox', { name: t.type }).selectOption({ label: `Enterotox (${t.k_vaccine})` });
      await treat.getByRole('button', { name: t.save }).click();
      await treat.waitFor({ state: 'detached' });
      await alerts.getByRole('button', { name: `💉 ${t.vaccinate} (${t.all2})` }).waitFor({ state: 'detached' });
      await alerts.getByRole('button', { name: `✔ ${t.separate} (${t.all2})` }).click();
      await alerts.waitFor({ state: 'detached' });
      await eventually(async () => assert.equal(await scalar(host, "SELECT COUNT(*) FROM animals WHERE separated_date IS NOT NULL AND code = 'S-0003'"), 1));
    } finally {
      await app.stop();
    }
  });
}
