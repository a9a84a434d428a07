// The site sync in both languages with two devhosts (two data folders) and the
// site's stand-in: farm A puts itself on the site, farm B links to it and
// gets its rows, an edit on each side reaches the other, and a CONFLICT (an
// upload by another device between download and upload) is retried. A new
// farm linked to a site farm takes that farm's name and settings, told so
// before linking, and the site farm keeps them.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { startSite } from '../site/server.mjs';
import { countText, dictionaries, siteDictionaries } from './dictionary.mjs';
import { browserForFile, createFarm, hostSql, passSetup, pickerInLanguage, startApp, texts } from './steps.mjs';
import { eventually, STUCK_MS } from '../settle.mjs';

/** The texts these journeys look for, from the front end's dictionaries. */
const shared = (d, s, lang) => ({
  nav: d.syncNav,
  twoHeads: countText(d, lang, 'headsN', 2),
  putNew: s.putNew,
  takesSite: 'ℹ️ ' + s.takesSite,
  link: '🔗 ' + s.link,
  sync: s.sync,
});

const words = {
  ar: shared(dictionaries.ar, siteDictionaries.ar, 'ar'),
  fr: shared(dictionaries.fr, siteDictionaries.fr, 'fr'),
};
const phone = '0612345678';

const site = await startSite();
after(() => site.stop());
const browser = await browserForFile();

/** A devhost with a page signed in to the site's account, a new farm open on the sync page. */
async function farmOnSyncPage(lang, token, name, target = '250') {
  const app = await startApp(browser);
  const { page } = app;
  await page.evaluate(([base, account]) => {
    localStorage.setItem('harvel.site', base);
    localStorage.setItem('harvel.account', account);
  }, [site.base, JSON.stringify({ name: 'Samir', phone })]);
  await hostSql(app.host, 'token_set', { token });
  await page.reload();
  await pickerInLanguage(page, lang);
  await createFarm(page, lang, name);
  await passSetup(page, lang, target);
  await page.locator('nav.nav').getByRole('button', { name: words[lang].nav }).click();
  return app;
}

/** Leaves the sync page and comes back, so that the panel reads the account's farms again. */
async function reopenSyncPage(app, lang) {
  const nav = app.page.locator('nav.nav');
  await nav.getByRole('button', { name: texts[lang].nav.dashboard }).click();
  await nav.getByRole('button', { name: words[lang].nav }).click();
}

const panel = (app) => app.page.locator('.site-panel');
const select = (app, sql) => hostSql(app.host, 'db_select', { sql, params: [] });
const animals = (app) => select(app, 'SELECT uid, code, ear_tag, sex, status FROM animals ORDER BY uid');

/** Clicks a button of the panel that runs a site sync, and waits until the sync has written its time. */
async function syncBy(app, name) {
  await hostSql(app.host, 'db_execute', { sql: "DELETE FROM settings WHERE key = 'syncSiteLast'", params: [] });
  await panel(app).getByRole('button', { name }).click();
  await eventually(
    async () => {
      const [row] = await select(app, "SELECT value FROM settings WHERE key = 'syncSiteLast'");
      if (!row) {
        const error = await panel(app).locator('.error, [role="alert"]').allTextContents();
        assert.fail(`no site sync ended; panel says ${error.join(' ')}`);
      }
    },
    { timeout: STUCK_MS },
  );
}

for (const lang of ['fr', 'ar']) {
  test(`${lang}: two farms keep in step through the site, a conflict included`, async () => {
    const w = words[lang];
    site.reset();
    const token = site.addAccount({ name: 'Samir', phone, password: 'secret1' });
    const a = await farmOnSyncPage(lang, token, 'Ferme A');
    const b = await farmOnSyncPage(lang, token, 'Ferme B');
    try {
      await hostSql(a.host, 'db_batch', {
        stmts: ['S-0001', 'S-0002'].map((code) => ({
          sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date) VALUES (?, 'F', '2020-01-01', 'initial', '2024-01-01')",
          params: [code],
        })),
      });
      await syncBy(a, w.putNew);
      await panel(a).getByRole('button', { name: w.sync }).waitFor();
      await eventually(() => assert.equal(site.state.farms.length, 1));

      // Farm B sees the site farm with its name and head count, and links to it.
      await reopenSyncPage(b, lang);
      const item = panel(b).locator('.farm-item');
      await item.first().waitFor();
      await eventually(async () => assert.equal((await item.textContent()).replace(/\s+/g, ' ').trim(), `Ferme A ${w.twoHeads}🔗 ${w.link.slice(3)}`));
      await syncBy(b, w.link);
      await eventually(async () => assert.deepEqual(await animals(b), await animals(a)));
      await eventually(async () => assert.equal((await animals(b)).length, 2));

      // An edit on each side.
      await hostSql(a.host, 'db_execute', { sql: "UPDATE animals SET ear_tag = 'EA1' WHERE code = 'S-0001'", params: [] });
      await hostSql(b.host, 'db_execute', {
        sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date) VALUES ('S-0003', 'M', '2021-01-01', 'initial', '2024-01-01')",
        params: [],
      });
      await syncBy(a, w.sync);
      await syncBy(b, w.sync);
      // Another device uploads between A's download and upload: A tries again.
      site.knobs = { conflict: 'once' };
      const refused = site.log.length;
      await syncBy(a, w.sync);
      await eventually(() => assert.ok(site.log.slice(refused).some((r) => r.method === 'PUT')));
      await eventually(() => assert.equal(site.knobs.conflict, undefined));
      await eventually(async () => {
        const rows = await animals(a);
        assert.deepEqual(rows, await animals(b));
        assert.deepEqual(
          rows.map((r) => [r.code, r.ear_tag]).sort(),
          [['S-0001', 'EA1'], ['S-0002', null], ['S-0003', null]],
        );
      });
    } finally {
      await a.stop();
      await b.stop();
    }
  });
}

// Whatever the site farm holds, animals or none: the new farm takes its identity too,
// so both share one syncFarmId and the names never flip, even once B adds an animal.
for (const siteAnimals of [1, 0]) {
  test(`a new farm linked to a site farm with ${siteAnimals} animal(s) takes its name and settings, and the site farm keeps them`, async () => {
    site.reset();
    const token = site.addAccount({ name: 'Samir', phone, password: 'secret1' });
    const a = await farmOnSyncPage('fr', token, 'Bergerie du Col', '380');
    const b = await farmOnSyncPage('ar', token, 'ضيعة جديدة', '250');
    const settings = async (app) =>
      Object.fromEntries(
        (await select(app, "SELECT key, value FROM settings WHERE key IN ('farmName', 'targetEwes', 'lang') ORDER BY key")).map(
          (row) => [row.key, row.value],
        ),
      );
    const farmId = async (app) => (await select(app, "SELECT value FROM settings WHERE key = 'syncFarmId'"))[0]?.value;
    const colSettings = { farmName: 'Bergerie du Col', lang: 'fr', targetEwes: '380' };
    try {
      if (siteAnimals) {
        await hostSql(a.host, 'db_execute', {
          sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date) VALUES ('S-0001', 'F', '2020-01-01', 'initial', '2024-01-01')",
          params: [],
        });
      }
      await syncBy(a, words.fr.putNew);
      await panel(a).getByRole('button', { name: words.fr.sync }).waitFor();

      // Farm B, new and empty, is told what linking does before it links.
      await reopenSyncPage(b, 'ar');
      await panel(b).locator('.farm-item').first().waitFor();
      await panel(b).getByText(words.ar.takesSite).waitFor();
      await syncBy(b, words.ar.link);
      await eventually(async () => assert.deepEqual(await settings(b), colSettings));
      assert.equal(await farmId(b), await farmId(a));
      // Its window follows: French, left to right, under the site farm's name.
      await b.page.waitForFunction(() => document.documentElement.lang === 'fr' && document.documentElement.dir === 'ltr');
      await b.page.locator('aside.sidebar .brand-name', { hasText: 'Bergerie du Col' }).waitFor();
      assert.equal(site.state.farms[0].meta.name, 'Bergerie du Col');

      // Farm A syncs again and stays itself.
      await syncBy(a, words.fr.sync);
      await eventually(async () => assert.deepEqual(await settings(a), colSettings));
      await eventually(() => assert.equal(site.state.farms[0].meta.name, 'Bergerie du Col'));
      await eventually(async () => assert.equal((await animals(b)).length, siteAnimals));

      // B adds an animal; both sync; nobody is renamed and both keep one identity.
      await hostSql(b.host, 'db_execute', {
        sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date) VALUES ('S-0009', 'M', '2021-01-01', 'initial', '2024-01-01')",
        params: [],
      });
      await syncBy(b, words.fr.sync); // B speaks French now, as the site farm does
      await syncBy(a, words.fr.sync);
      for (const app of [a, b]) await eventually(async () => assert.deepEqual(await settings(app), colSettings));
      assert.equal(await farmId(b), await farmId(a));
      assert.equal(site.state.farms[0].meta.name, 'Bergerie du Col');
      await eventually(async () => assert.equal((await animals(a)).length, siteAnimals + 1));
    } finally {
      await a.stop();
      await b.stop();
    }
  });
}
