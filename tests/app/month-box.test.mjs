// The money pages' month box in the real window's engine, which words it in
// the language it was made in: after a change of language on the page it
// reads as a box made in the new language, without leaving the page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { inflateSync } from 'node:zlib';
import { dictionaries } from '../e2e/dictionary.mjs';
import { newFarmInWindow, saveScreenshot, windowForFile } from './window.mjs';
import { eventually } from '../settle.mjs';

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

/** Switches the page's language and waits until the web view has taken it too. */
async function language(lang) {
  if ((await session.execute('return document.documentElement.lang')) !== lang) {
    await click('aside.sidebar button', lang === 'ar' ? 'العربية' : 'Français');
  }
  await app.waitFor(`() => document.documentElement.lang === '${lang}' && navigator.language.startsWith('${lang}')`);
}

/** Opens a money page afresh in `lang`, once the web view speaks it. */
async function freshPage(lang, page) {
  await language(lang);
  await openPage(dictionaries[lang].dashboard, false);
  await openPage(dictionaries[lang][page]);
}

/** The RGB(A) rows of an 8-bit PNG without interlacing, as the driver's screenshots are. */
function pixels(png) {
  let at = 8;
  let width = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const size = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      channels = body[9] === 6 ? 4 : 3;
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + size;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let offset = 0; offset < raw.length; offset += stride + 1) {
    const filter = raw[offset];
    const row = Buffer.from(raw.subarray(offset + 1, offset + 1 + stride));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const corner = i >= channels ? previous[i - channels] : 0;
      const p = left + up - corner;
      const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      row[i] = (row[i] + [0, left, up, (left + up) >> 1, paeth][filter]) & 0xff;
    }
    rows.push(row);
    previous = row;
  }
  return { rows, channels };
}

/** The month box as the engine paints it: its pixels cut from a screenshot of the window. */
async function monthBox(name) {
  const png = await saveScreenshot(session, name);
  const box = await session.execute(
    `const r = document.querySelector('.filter-bar input[type=month]').getBoundingClientRect();
     return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * devicePixelRatio));`,
  );
  const [left, top, width, height] = box;
  const { rows, channels } = pixels(png);
  return Buffer.concat(rows.slice(top, top + height).map((row) => row.subarray(left * channels, (left + width) * channels)));
}

test('the month box of the money pages speaks the page\'s language as soon as it changes', async () => {
  await newFarmInWindow(app, 'ضيعة الشهر');
  for (const [from, to] of [
    ['fr', 'ar'],
    ['ar', 'fr'],
  ]) {
    for (const page of ['expenses', 'sales']) {
      // The page opened afresh in the new language: its box is the reference.
      await freshPage(to, page);
      const fresh = await monthBox(`month-box-${page}-${to}.png`);
      await freshPage(from, page);
      const before = await monthBox(`month-box-${page}-${from}.png`);
      assert.ok(!before.equals(fresh), `${page}: the box reads the same in ${from} and ${to}`);
      // The box is made again when the web view takes the language, after the page has changed it.
      await language(to);
      await eventually(async () => {
        const switched = await monthBox(`month-box-${page}-${from}-to-${to}.png`);
        assert.ok(switched.equals(fresh), `${page}: after the switch to ${to} the box still reads as it did in ${from}`);
      });
    }
  }
});
