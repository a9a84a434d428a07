// The site panel in Chromium, in both languages, against hostile and slow
// sites: a malformed farm list gives the error line and the page stays
// usable; a web page answering 200 and a redirect to another server end in
// their sentences (that server hears nothing); a silent site ends with the
// sentence that it did not answer in time; and while a sync waits on the site the switch-farm button
// is disabled and "Annuler" ends the sync with both sides as they were.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { startSite } from '../site/server.mjs';
import { root } from './harness.mjs';
import { browserForFile, goTo, hostSql, newFarm, pickerInLanguage, startApp, texts } from './steps.mjs';
import { eventually } from '../settle.mjs';

const words = {
  ar: {
    nav: 'المزامنة (الحاسوب ↔ الهاتف)',
    link: '🔗 ربط',
    cancel: 'إلغاء',
    badReply: 'تعذرت قراءة جواب الموقع.',
    webPage: 'أجاب الموقع بصفحة ويب وليس بموقع الضيعة: تحقق من الاتصال.',
    redirect: 'حوّل الموقع الطلب إلى عنوان آخر، ولم يُرسل إليه شيء. تحقق من عنوان الموقع ومن الاتصال.',
    timeout: 'لم يُجب الموقع في الوقت المحدد. ستتحقق المزامنة القادمة مما وصله.',
    cancelled: 'أُلغيت العملية: لم يتغير شيء، لا هنا ولا على الموقع.',
  },
  fr: {
    nav: 'Synchronisation (PC ↔ téléphone)',
    link: '🔗 Relier',
    cancel: 'Annuler',
    badReply: "La réponse du site n'a pas pu être lue.",
    webPage: 'Le site a répondu par une page web, pas par le site de la ferme : vérifiez la connexion.',
    redirect: "Le site renvoie vers une autre adresse : rien n'y a été envoyé. Vérifiez l'adresse du site et la connexion.",
    timeout: "Le site n'a pas répondu à temps. La prochaine synchronisation vérifiera ce qu'il a reçu.",
    cancelled: "Annulé : rien n'a changé, ni ici ni sur le site.",
  },
};
const phone = '0612345678';

const site = await startSite();
const elsewhere = await startSite();
after(() => Promise.all([site.stop(), elsewhere.stop()]));
const browser = await browserForFile();
const shots = join(root, 'test-output');
mkdirSync(shots, { recursive: true });

/** A new farm signed in to the site, on the sync page, with a silence limit short by default. */
async function onSyncPage(lang, name, silenceMs = 500) {
  const token = site.addAccount({ name: 'Samir', phone: `06${String(Math.random()).slice(2, 10)}`, password: 'secret1' });
  const account = site.state.accounts.at(-1);
  const app = await startApp(browser);
  const { page } = app;
  await page.addInitScript((ms) => {
    globalThis.__HARVEL_SITE_SILENCE_MS__ = ms;
  }, silenceMs);
  await page.evaluate(([base, entry]) => {
    localStorage.setItem('harvel.site', base);
    localStorage.setItem('harvel.account', entry);
  }, [site.base, JSON.stringify({ name: 'Samir', phone: account.phone })]);
  await hostSql(app.host, 'token_set', { token });
  await page.reload();
  await pickerInLanguage(page, lang);
  await newFarm(page, lang, name);
  return { app, page, account };
}

const openSync = (page, lang) => page.locator('nav.nav').getByRole('button', { name: words[lang].nav }).click();
const errorLine = (page) => page.locator('.site-panel .farm-err');

for (const lang of ['ar', 'fr']) {
  test(`${lang}: a malformed farm list is the error line, and the page stays usable`, async (t) => {
    const { app, page } = await onSyncPage(lang, `Liste ${lang}`);
    // Stopped even when the test fails, so that the file can end.
    t.after(() => app.stop());
    site.knobs = { farmList: [null, { id: 2, name: { x: 1 } }] };
    await openSync(page, lang);
    await page.waitForFunction(() => document.querySelector('.site-panel .farm-err'));
    await eventually(async () => assert.equal(await errorLine(page).textContent(), words[lang].badReply));
    await page.setViewportSize({ width: 1024, height: 680 });
    await page.locator('.site-panel .farm-err').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, `site-bad-reply-${lang}.png`) });
    site.knobs = {};
    await goTo(page, lang, 'dashboard');
    await openSync(page, lang);
    await page.locator('.site-panel .farm-list').waitFor({ state: 'attached' });
    await eventually(async () => assert.equal(await page.locator('.site-panel .farm-err').count(), 0));
  });

  test(`${lang}: a web page, a redirect elsewhere and a silent site end in their sentences`, async (t) => {
    const { app, page, account } = await onSyncPage(lang, `Hostile ${lang}`);
    t.after(() => app.stop());
    const farm = site.addFarm(account.phone, 'Site');
    await openSync(page, lang);
    await page.locator('.site-panel .farm-item').first().waitFor();
    const cases = [
      [{ html200: 'GET /api/farms/' }, words[lang].webPage],
      [{ redirect: { match: 'GET /api/farms/', to: elsewhere.base } }, words[lang].redirect],
      [{ silence: 'GET /api/farms/' }, words[lang].timeout],
    ];
    elsewhere.log.length = 0;
    elsewhere.preflights.length = 0;
    for (const [knobs, sentence] of cases) {
      site.knobs = knobs;
      await page.getByRole('button', { name: words[lang].link }).click();
      await page.waitForFunction(
        (text) => document.querySelector('.site-panel .farm-err')?.textContent === text,
        sentence,
      );
      site.hangUp();
    }
    await page.locator('.site-panel .farm-err').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, `site-silent-${lang}.png`) });
    assert.deepEqual(elsewhere.log, []);
    assert.deepEqual(elsewhere.preflights, []);
    assert.equal(site.farm(farm).rev, 0);
    assert.equal(site.farm(farm).data, null);
  });

  test(`${lang}: while a sync waits on the site the farm cannot be switched, and "${words[lang].cancel}" ends it`, async (t) => {
    // Only the cancel may end this sync: a slow machine must not reach the silence limit first.
    const { app, page, account } = await onSyncPage(lang, `Lent ${lang}`, 600_000);
    t.after(() => app.stop());
    const farm = site.addFarm(account.phone, 'Lent');
    await hostSql(app.host, 'db_execute', {
      sql: "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2024-01-01')",
      params: [],
    });
    const before = await hostSql(app.host, 'db_select', { sql: 'SELECT COUNT(*) AS n FROM audit_log', params: [] });
    await openSync(page, lang);
    await page.locator('.site-panel .farm-item').first().waitFor();
    let release;
    site.knobs = { hold: { match: 'GET /api/farms/', until: new Promise((resolve) => (release = resolve)) } };
    await page.getByRole('button', { name: words[lang].link }).click();
    const switchButton = page.getByRole('button', { name: texts[lang].switchFarm });
    await page.waitForFunction(() => document.querySelector('.switch-farm button')?.disabled);
    await eventually(async () => assert.equal(await switchButton.isDisabled(), true));
    await page.locator('.site-account-actions').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, `site-running-${lang}.png`) });
    await page.getByRole('button', { name: words[lang].cancel, exact: true }).click();
    await page.waitForFunction((text) => document.querySelector('.site-panel .farm-err')?.textContent === text, words[lang].cancelled);
    release();
    await page.waitForFunction(() => !document.querySelector('.switch-farm button')?.disabled);
    assert.equal(site.farm(farm).rev, 0);
    assert.equal(site.farm(farm).data, null);
    await eventually(async () => assert.deepEqual(await hostSql(app.host, 'db_select', { sql: "SELECT value FROM settings WHERE key = 'syncSiteFarmId'", params: [] }), []));
    await eventually(async () => assert.deepEqual(await hostSql(app.host, 'db_select', { sql: 'SELECT COUNT(*) AS n FROM audit_log', params: [] }), before));
  });
}
