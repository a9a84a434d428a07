// The real window at its smallest size (1024 x 680): right after refusals in
// the sale dialog, its buttons answer at their centre in the window's own
// engine, no toast stands over any of its fields, buttons or title, and Save
// clicked at once with the pointer saves the sale, in Arabic and in French;
// the buying page and the card's weight form, refused one to three times with
// clicks of the pointer, keep every control clear of the toasts. Screenshots
// of the refused forms are saved.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { invokeInPage, newFarmInWindow, saveScreenshot, TITLE, windowForFile } from './window.mjs';
import { clickAt, resize, restore, windowSize } from './x11.mjs';
import { eventually } from '../settle.mjs';
import { dialogButtonsCovered, toastsOverControls } from '../reach.mjs';

const app = await windowForFile();
const { session } = app;
const ENTER = '\uE007';

const click = (selector, text = '') =>
  app.waitFor(`() => { const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)}) && !e.disabled); if (b) b.click(); return !!b; }`);

/** Clears the field and types the keys for real. */
async function type(selector, keys) {
  await app.waitFor(`() => document.querySelector(${JSON.stringify(selector)})`);
  const id = Object.values(await session.post('/element', { using: 'css selector', value: selector }))[0];
  await session.post(`/element/${id}/clear`);
  await session.post(`/element/${id}/value`, { text: keys });
}

async function sales() {
  const [status, rows] = await invokeInPage(session, 'db_select', { sql: 'SELECT COUNT(*) AS n FROM sales', params: [] });
  assert.equal(status, 200);
  return rows[0].n;
}

/** Waits for a refusal toast that was not on screen before `act`. */
async function refusal(act) {
  await session.execute(`document.querySelectorAll('.toasts .toast.err').forEach((e) => { e.dataset.seen = '1'; })`);
  await act();
  await app.waitFor(`() => document.querySelector('.toasts .toast.err:not([data-seen])')`);
}

test('the sale dialog at 1024 x 680: its buttons answer right after refusals', async () => {
  await newFarmInWindow(app, 'ضيعة الأزرار');
  restore(TITLE);
  resize(TITLE, 1024, 680);
  await eventually(() => assert.deepEqual(windowSize(TITLE), { width: 1024, height: 680 }));
  const [status] = await invokeInPage(session, 'db_batch', {
    stmts: ['S-0001', 'S-0002', 'S-0003', 'S-0004'].map((code) => ({
      sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date) VALUES (?, 'M', '2024-11-01', 'initial', '2024-01-01')",
      params: [code],
    })),
  });
  assert.equal(status, 200);

  for (const [lang, codes] of [
    ['ar', ['S-0001', 'S-0002']],
    ['fr', ['S-0003', 'S-0004']],
  ]) {
    const t = dictionaries[lang];
    if (lang === 'fr') {
      await click('.sidebar-foot button', 'Français');
      await app.waitFor(`() => document.documentElement.lang === 'fr'`);
    }
    const before = await sales();
    await click('nav.nav button', t.sales);
    await click('.page-head button', t.recordSale);
    for (const code of codes) {
      await app.waitFor(`() => { const l = [...document.querySelectorAll('.modal label')].find((e) => e.textContent.includes('${code}')); const c = l && l.querySelector('input[type=checkbox]'); if (c && !c.checked) c.click(); return c && c.checked; }`);
    }
    const box = '.modal input[name=splitTotal]';
    await refusal(() => type(box, `abc${ENTER}`));
    await refusal(() => click('.modal .form-actions button[type=submit]'));
    await refusal(() => type(box, `1.500${ENTER}`));
    const seen = await session.execute(`return (${dialogButtonsCovered})()`);
    await saveScreenshot(session, `reachable-sale-refused-${lang}.png`);
    assert.deepEqual(seen.covered, [], lang);
    assert.deepEqual((await session.execute(`return (${toastsOverControls})()`)).over, [], lang);
    assert.ok(seen.toasts > 0, 'looked at with the refusals on screen');

    // The price fixed, Save clicked at once with the pointer.
    await type(box, `1500${ENTER}`);
    await app.waitFor(`() => [...document.querySelectorAll('.modal .sale-lines input[name^="price-"]')].map((i) => i.value).join('|') === '750|750'`);
    const [x, y] = await session.execute(
      `const r = document.querySelector('.modal .form-actions button[type=submit]').getBoundingClientRect();
       return [r.x + r.width / 2, r.y + r.height / 2];`,
    );
    clickAt(TITLE, x, y, 1);
    await app.waitFor(`() => !document.querySelector('.modal')`);
    await eventually(async () => assert.equal(await sales(), before + 2, lang));
  }
});

/** Clicks the centre of the first element of `selector` with the pointer, brought into view first. */
async function clickCentre(selector) {
  const [x, y] = await session.execute(
    `const e = document.querySelector(${JSON.stringify(selector)}); e.scrollIntoView({ block: 'nearest' });
     const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];`,
  );
  clickAt(TITLE, x, y, 1);
}

test('the buying page and the weight form at 1024 x 680: no toast over a control after one to three refusals', async () => {
  const [status] = await invokeInPage(session, 'db_batch', {
    stmts: [{ sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date) VALUES ('W-0001', 'F', '2022-01-01', 'initial', '2024-01-01')", params: [] }],
  });
  assert.equal(status, 200);
  for (const lang of ['fr', 'ar']) {
    const t = dictionaries[lang];
    if (lang === 'ar') {
      await click('.sidebar-foot button', 'العربية');
      await app.waitFor(`() => document.documentElement.lang === 'ar'`);
    }
    for (const [name, page, field, submit, typed] of [
      ['buy', t.buy, 'main form input[name=price]', 'main form .form-actions button[type=submit]', '1.500'],
      ['weight', null, 'form.weight-form input[name=kg]', 'form.weight-form button[type=submit]', '0'],
    ]) {
      if (page) {
        await click('nav.nav button', page);
      } else {
        await click('nav.nav button', t.animals);
        await app.waitFor(`() => { const c = [...document.querySelectorAll('.animal-list tbody tr > td:first-child')].find((e) => e.textContent.includes('W-0001')); if (c) c.click(); return !!document.querySelector('form.weight-form'); }`);
      }
      for (let n = 1; n <= 3; n++) {
        await type(field, typed);
        await refusal(() => clickCentre(submit));
        const seen = await session.execute(`return (${toastsOverControls})()`);
        assert.deepEqual(seen.over, [], `${name} in ${lang} after ${n}`);
        assert.ok(seen.toasts > 0, 'looked at with the refusals on screen');
      }
      await saveScreenshot(session, `reachable-${name}-refused-${lang}.png`);
    }
  }
});
