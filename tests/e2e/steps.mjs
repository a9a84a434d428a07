// The user's steps shared by the journeys, and the texts they look for in
// each language. Elements are found by role and accessible name.
import assert from 'node:assert/strict';
import { after } from 'node:test';
import { countText, dictionaries } from './dictionary.mjs';
import { startBrowser, startDevhost } from './harness.mjs';
import { STUCK_MS } from '../settle.mjs';

export { startBrowser };

/** The texts the shared steps look for, from the front end's dictionary `d`. */
const stepTexts = (d, lang) => ({
  chooseFarm: '🏡 ' + d.chooseFarm,
  firstFarmName: d.firstFarmName,
  newFarmName: d.newFarmName,
  createFarm: d.createFarm,
  addFarm: '+ ' + d.addFarm,
  importFarm: '📥 ' + d.importFarm,
  welcome: d.welcome,
  farmName: d.farmName,
  targetEwes: d.targetEwes,
  start: d.start,
  switchFarm: '🏡 ' + d.switchFarm,
  /** A farm's line in the picker: its head and ewe counts. */
  farmCounts: (animals, ewes) => `${countText(d, lang, 'headsN', animals)} · ${countText(d, lang, 'lessonEwes', ewes)}`,
  lastOpened: d.lastOpened,
  dark: '🌙 ' + d.dark,
  light: '☀️ ' + d.light,
  tagNotFound: d.tagNotFound,
  nav: {
    dashboard: d.dashboard,
    animals: d.animals,
    zones: d.zones,
    buy: d.buy,
    births: d.births,
  },
});

export const texts = {
  ar: { ...stepTexts(dictionaries.ar, 'ar'), dir: 'rtl', language: 'العربية', back: '→ ' + dictionaries.ar.back },
  fr: { ...stepTexts(dictionaries.fr, 'fr'), dir: 'ltr', language: 'Français', back: '← ' + dictionaries.fr.back },
};

/**
 * A devhost on a fresh data folder and a page on it, in the given browser or
 * in one of its own; `stop` ends what it started.
 */
export async function startApp(browser) {
  const host = await startDevhost();
  const chrome = browser ?? (await startBrowser());
  const page = await chrome.context.newPage();
  page.setDefaultTimeout(STUCK_MS);
  page.on('pageerror', (error) => console.error('page error:', error));
  // The weekly external-folder reminder stays away unless a journey dates its last close back.
  await page.addInitScript(() => {
    if (localStorage.getItem('farm.extRemind') === null) localStorage.setItem('farm.extRemind', String(Date.now()));
  });
  try {
    await page.goto(`${host.base}/`);
  } catch (error) {
    // A devhost left running would keep the test file from ever ending.
    await (browser ? page.close() : chrome.stop());
    await host.stop();
    throw error;
  }
  return {
    host,
    page,
    stop: async () => {
      await (browser ? page.close() : chrome.stop());
      await host.stop();
    },
  };
}

/** Chromium for a test file: started as the file loads, stopped after its tests. */
export async function browserForFile() {
  const browser = await startBrowser();
  after(() => browser.stop());
  return browser;
}

/** startApp for a test file, in a browser of its own: started as the file loads, stopped after its tests. */
export async function appForFile() {
  const app = await startApp();
  after(() => app.stop());
  return app;
}

/** The root element's language, direction and theme, and the document title. */
export function documentState(page) {
  return page.evaluate(() => {
    const root = document.documentElement;
    return { lang: root.lang, dir: root.dir, theme: root.dataset.theme ?? null, title: document.title };
  });
}

/** Brings the farm picker to the language, by its language button when needed. */
export async function pickerInLanguage(page, lang) {
  const heading = page.getByRole('heading', { level: 2 });
  await heading.waitFor();
  if ((await heading.textContent()) !== texts[lang].chooseFarm) {
    await page.locator('.farm-picker').getByRole('button', { name: texts[lang].language, exact: true }).click();
  }
  await page.getByRole('heading', { name: texts[lang].chooseFarm }).waitFor();
}

/** Creates a farm from the picker's form, whose label names the first or a new farm. */
export async function createFarm(page, lang, name) {
  const t = texts[lang];
  let field = page.getByLabel(t.firstFarmName);
  // The list has loaded once it shows a farm or, when empty, the first-farm form.
  await field.or(page.locator('.farm-picker .farm-item').first()).waitFor();
  if (!(await field.count())) {
    await page.getByRole('button', { name: t.addFarm }).click();
    field = page.getByLabel(t.newFarmName);
  }
  await field.fill(name);
  await page.getByRole('button', { name: t.createFarm }).click();
  await page.getByRole('heading', { name: t.welcome }).waitFor();
}

/** Submits the setup form with the target of ewes; waits for the main layout. */
export async function passSetup(page, lang, target = '250') {
  const t = texts[lang];
  await page.getByLabel(t.targetEwes).fill(target);
  await page.getByRole('button', { name: t.start, exact: true }).click();
  await page.locator('aside.sidebar').waitFor();
}

/** A farm made and set up from the picker: the main layout shows. */
export async function newFarm(page, lang, name) {
  await createFarm(page, lang, name);
  await passSetup(page, lang);
}

/** The sidebar's switch-farm button; waits for the picker's list. */
export async function switchFarm(page, lang) {
  await page.locator('aside.sidebar').getByRole('button', { name: texts[lang].switchFarm }).click();
  await page.locator('.farm-picker .farm-item').first().waitFor();
}

/** Each farm button of the picker as [name, counts line, badge or null]. */
export function pickerFarms(page) {
  return page.locator('.farm-picker .farm-item').evaluateAll((items) =>
    items.map((item) => [
      item.querySelector('.farm-name')?.textContent,
      item.querySelector('.farm-text .muted')?.textContent,
      item.classList.contains('last') ? item.querySelector('.badge')?.textContent : null,
    ]),
  );
}

/** Goes to a page by its menu entry. */
export function goTo(page, lang, key) {
  return page.locator('nav.nav').getByRole('button', { name: texts[lang].nav[key] }).click();
}

/** Waits until the menu marks the page as the current one. */
export function onPage(page, lang, key) {
  return page.locator('nav.nav [aria-current=page]', { hasText: texts[lang].nav[key] }).waitFor();
}

/** Runs SQL on the farm the host has open, as the front end's bridge would. */
export async function hostSql(host, command, body) {
  const res = await host.post(command, { body: JSON.stringify(body) });
  const reply = await res.json();
  assert.equal(res.status, 200, `${command}: ${JSON.stringify(reply)}`);
  return reply;
}
