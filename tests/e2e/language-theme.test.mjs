// Language and theme where the program offers them: the picker's language
// button (remembered for the next start), the setup form's language choice,
// and the sidebar's theme and language buttons.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { appForFile, createFarm, documentState, passSetup, switchFarm, texts } from './steps.mjs';
import { eventually } from '../settle.mjs';

const app = await appForFile();
const { page } = app;

const pageBackground = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

test('the picker switches between Arabic and French and opens in the last one chosen', async () => {
  for (const [press, lang] of [
    [texts.fr.language, 'fr'],
    [texts.ar.language, 'ar'],
    [texts.fr.language, 'fr'],
  ]) {
    await page.locator('.farm-picker').getByRole('button', { name: press, exact: true }).click();
    await page.getByRole('heading', { name: texts[lang].chooseFarm }).waitFor();
    await eventually(async () => assert.deepEqual(await documentState(page), { lang, dir: texts[lang].dir, theme: 'light', title: 'Harvel — Farm' }));
  }
  await page.reload();
  await page.getByRole('heading', { name: texts.fr.chooseFarm }).waitFor();
  await eventually(async () => assert.equal((await documentState(page)).lang, 'fr'));
});

test("the setup form turns to the chosen language at once; the document follows on submit", async () => {
  await createFarm(page, 'fr', 'Ferme des Collines');
  const form = page.locator('.setup');
  await form.getByRole('button', { name: texts.ar.language, exact: true }).click();
  await page.getByRole('heading', { name: texts.ar.welcome }).waitFor();
  await eventually(async () => assert.deepEqual(await form.evaluate((e) => [e.lang, e.dir]), ['ar', 'rtl']));
  // Nothing is saved before the submit.
  await eventually(async () => assert.equal((await documentState(page)).lang, 'fr'));
  await passSetup(page, 'ar');
  await eventually(async () => assert.deepEqual(await documentState(page), {
    lang: 'ar',
    dir: 'rtl',
    theme: 'light',
    title: 'Ferme des Collines — Farm',
  }));
});

test('the sidebar switches the theme both ways and paints the page with it', async () => {
  const sidebar = page.locator('aside.sidebar');
  const light = await pageBackground();
  for (const [press, theme, next] of [
    [texts.ar.dark, 'dark', texts.ar.light],
    [texts.ar.light, 'light', texts.ar.dark],
    [texts.ar.dark, 'dark', texts.ar.light],
  ]) {
    await sidebar.getByRole('button', { name: press }).click();
    await sidebar.getByRole('button', { name: next }).waitFor();
    await eventually(async () => assert.equal((await documentState(page)).theme, theme));
    await eventually(async () => assert.equal((await pageBackground()) === light, theme === 'light', `the page background in the ${theme} theme`));
  }
});

test('the sidebar switches the language both ways; the picker keeps the last one, in the light theme', async () => {
  const sidebar = page.locator('aside.sidebar');
  for (const [press, lang] of [
    [texts.fr.language, 'fr'],
    [texts.ar.language, 'ar'],
    [texts.fr.language, 'fr'],
  ]) {
    await sidebar.getByRole('button', { name: press, exact: true }).click();
    await sidebar.getByRole('button', { name: texts[lang].switchFarm }).waitFor();
    await eventually(async () => assert.deepEqual(await documentState(page), {
      lang,
      dir: texts[lang].dir,
      theme: 'dark',
      title: 'Ferme des Collines — Farm',
    }));
  }
  await switchFarm(page, 'fr');
  await page.getByRole('heading', { name: texts.fr.chooseFarm }).waitFor();
  await eventually(async () => assert.deepEqual(await documentState(page), { lang: 'fr', dir: 'ltr', theme: 'light', title: 'Harvel — Farm' }));
});

test("a farm opened from the picker in the other language shows in its own, and the picker follows it", async () => {
  await page.locator('.farm-picker').getByRole('button', { name: texts.ar.language, exact: true }).click();
  await page.getByRole('heading', { name: texts.ar.chooseFarm }).waitFor();
  await page.locator('.farm-item', { hasText: 'Ferme des Collines' }).click();
  await page.locator('aside.sidebar').getByRole('button', { name: texts.fr.switchFarm }).waitFor();
  await eventually(async () => assert.deepEqual(await documentState(page), {
    lang: 'fr',
    dir: 'ltr',
    theme: 'dark',
    title: 'Ferme des Collines — Farm',
  }));
  await switchFarm(page, 'fr');
  await page.getByRole('heading', { name: texts.fr.chooseFarm }).waitFor();
});
