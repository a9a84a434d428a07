// The money pages' month box in the real window's engine, which words it in
// the language it was made in: after a change of language on the page it
// reads as a box made in the new language, without leaving the page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { newFarmInWindow, saveScreenshot, windowForFile } from './window.mjs';

const app = await windowForFile();
const { session } = app;

const click = (selector, text = '') =>
  app.waitFor(`() => { const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)}) && !e.disabled); if (b) b.click(); return !!b; }`);

/** Opens a page by its menu entry and waits until it is the current one (with its month box, for a money page). */
async function openPage(label, money = true) {
  await click('nav.nav button', label);
  await app.waitFor(
    `() => document.querySelector('nav.nav [aria-current=page]')?.textContent.includes(${JSON.stringify(label)}) && (${!money} || !!document.querySelector('.filter-bar input[type=month]'))`,
  );
}

async function language(lang) {
  await click('aside.sidebar button', lang === 'ar' ? 'العربية' : 'Français');
  await app.waitFor(`() => document.documentElement.lang === '${lang}'`);
}

/** The month box as the engine paints it, once painted. */
async function monthBox() {
  await session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  const found = await session.post('/element', { using: 'css selector', value: '.filter-bar input[type=month]' });
  return Buffer.from(await session.get(`/element/${Object.values(found)[0]}/screenshot`), 'base64');
}

test('the month box of the money pages speaks the page\'s language as soon as it changes', async () => {
  await newFarmInWindow(app, 'ضيعة الشهر');
  for (const [from, to] of [
    ['fr', 'ar'],
    ['ar', 'fr'],
  ]) {
    for (const page of ['expenses', 'sales']) {
      await language(from);
      await openPage(dictionaries[from][page]);
      const before = await monthBox();
      await language(to);
      const switched = await monthBox();
      await saveScreenshot(session, `month-box-${page}-${to}.png`);
      // The same page opened afresh in that language: its box is the reference.
      await openPage(dictionaries[to].dashboard, false);
      await openPage(dictionaries[to][page]);
      const fresh = await monthBox();
      assert.ok(!before.equals(fresh), `${page}: the box reads the same in ${from} and ${to}`);
      assert.ok(switched.equals(fresh), `${page}: after the switch to ${to} the box still reads as it did in ${from}`);
    }
  }
});
