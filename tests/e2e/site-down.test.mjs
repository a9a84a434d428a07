// The account panel when the site does not answer: its sentence in the page's
// language, and no details line holding a bare code that tells the farmer nothing.
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { test } from 'node:test';
import { dictionaries, siteDictionaries } from './dictionary.mjs';
import { appForFile, newFarm, pickerInLanguage, switchFarm } from './steps.mjs';
import { eventually } from '../settle.mjs';

/** A loopback address where nothing listens: a port just opened and closed. */
async function silentAddress() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return `http://127.0.0.1:${port}`;
}

const app = await appForFile();
const { page } = app;
const panel = () => page.locator('.site-panel');

for (const [lang, other] of [
  ['ar', null],
  ['fr', 'ar'],
]) {
  test(`${lang}: a site that does not answer reads as one sentence, with no bare code under it`, async () => {
    const d = dictionaries[lang];
    const s = siteDictionaries[lang];
    if (other) await switchFarm(page, other);
    await pickerInLanguage(page, lang);
    await newFarm(page, lang, lang === 'ar' ? 'ضيعة بلا موقع' : 'Ferme sans site');
    await page.locator('nav.nav').getByRole('button', { name: d.syncNav }).click();
    await panel().getByRole('button', { name: '🌐 ' + s.connect }).click();
    const address = panel().getByRole('textbox', { name: s.site });
    // The address field shows while none is kept; the ⚙️ button shows it otherwise.
    await address.or(panel().getByRole('button', { name: s.site })).first().waitFor();
    if (!(await address.count())) await panel().getByRole('button', { name: s.site }).click();
    await address.fill(await silentAddress());
    await panel().getByLabel(s.phone).fill('0633333333');
    await panel().getByLabel(s.password).fill('secret1');
    await panel().getByRole('button', { name: s.login, exact: true }).click();
    await panel().locator('.farm-err').waitFor();
    await eventually(async () => assert.equal(await panel().locator('.farm-err').textContent(), d.siteErr_NETWORK));
    assert.equal(await panel().locator('.err-details').count(), 0);
    assert.doesNotMatch(await panel().textContent(), /NETWORK/);
  });
}
