// The training pages in both languages: the lesson list, the keys in each
// reading direction, the presentation, a copy to edit, a slide added with a
// drawing and moved, and deletions; and, presented, a long slide with its
// drawing at its top and its end above the navigation bar.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { root } from './harness.mjs';
import { countText, dictionaries } from './dictionary.mjs';
import { browserForFile, newFarm, pickerInLanguage, startApp } from './steps.mjs';
import { eventually } from '../settle.mjs';

/** The texts these journeys look for, from the front end's dictionary `d`. */
const shared = (d, lang) => ({
  training: d.training,
  nineSlides: countText(d, lang, 'slidesN', 9),
  present: '▶ ' + d.present,
  copy: '📝 ' + d.copyToEdit,
  addSlide: '+ ' + d.addSlide,
  slideTitle: d.slideTitle,
  save: d.save,
  moveUp: '⇡ ' + d.moveUp,
  del: '🗑 ' + d.delete,
  delLesson: d.delete,
  noCourses: d.noCourses,
});

const words = {
  ar: {
    ...shared(dictionaries.ar, 'ar'),
    forward: 'ArrowLeft',
    backward: 'ArrowRight',
  },
  fr: {
    ...shared(dictionaries.fr, 'fr'),
    forward: 'ArrowRight',
    backward: 'ArrowLeft',
  },
};

const browser = await browserForFile();

const position = (page) => page.locator('.tr-pos').textContent();
/** Waits until the viewer shows the position "i / n". */
const at = (page, text) => page.waitForFunction((want) => document.querySelector('.tr-pos')?.textContent === want, text);
const title = (page) => page.locator('.tr-text h2').textContent();

for (const lang of ['ar', 'fr']) {
  const w = words[lang];

  test(`${lang}: read, present, copy and edit a lesson`, async () => {
    const app = await startApp(browser);
    const { page, host } = app;
    try {
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Formation');
      await page.locator('nav.nav').getByRole('button', { name: w.training }).click();
      const cards = page.locator('.tr-card:not(.mine)');
      await cards.first().waitFor();
      await eventually(async () => assert.equal(await cards.count(), 9));
      await eventually(async () => assert.equal(await cards.first().locator('.tr-count').textContent(), w.nineSlides));
      await eventually(async () => assert.equal(await page.getByText(w.noCourses).count(), 1));

      await cards.first().click();
      await at(page, '1 / 9');
      const firstTitle = await title(page);
      for (const [key, where] of [
        [w.forward, '2 / 9'],
        [w.forward, '3 / 9'],
        [w.backward, '2 / 9'],
        ['PageDown', '3 / 9'],
        ['Home', '1 / 9'],
        [w.backward, '1 / 9'],
        ['End', '1 / 9'],
      ]) {
        await page.keyboard.press(key);
        await at(page, where);
      }
      // The sources close the lesson, as text to select.
      await page.locator('.tr-dots button').last().click();
      await at(page, '9 / 9');
      await eventually(async () => assert.ok((await page.locator('.tr-sources li').count()) === 4));
      await eventually(async () => assert.equal(await page.locator('.tr-sources a').count(), 0));
      await page.keyboard.press(w.forward);
      await eventually(async () => assert.equal(await position(page), '9 / 9'));

      await page.getByRole('button', { name: w.present }).click();
      await page.locator('.tr-present').waitFor();
      await eventually(async () => assert.equal(await page.locator('.back-btn').isVisible(), false));
      await page.keyboard.press('Home');
      await eventually(async () => assert.equal(await title(page), firstTitle));
      await page.keyboard.press('Escape');
      await page.locator('.tr-present').waitFor({ state: 'detached' });

      await page.getByRole('button', { name: w.copy }).click();
      await page.getByRole('button', { name: w.addSlide }).waitFor();
      // The copy has the lesson's eight slides, without the sources.
      await at(page, '1 / 8');
      await eventually(async () => assert.equal(await title(page), firstTitle));

      await page.getByRole('button', { name: w.addSlide }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel(w.slideTitle).fill('Abreuvoir');
      await eventually(async () => assert.equal(await dialog.locator('.art-choice').count(), 24));
      await dialog.getByRole('button', { name: 'water', exact: true }).click();
      await dialog.getByRole('button', { name: w.save, exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
      await at(page, '9 / 9');
      await eventually(async () => assert.equal(await title(page), 'Abreuvoir'));
      await eventually(async () => assert.equal(await page.locator('.tr-slide svg').getAttribute('data-art'), 'water'));

      // Every position the viewer shows on the way must already hold the moved slide.
      await page.evaluate(() => {
        const seen = (window.seenWhileMoving = []);
        new MutationObserver(() =>
          seen.push([document.querySelector('.tr-pos')?.textContent, document.querySelector('.tr-text h2')?.textContent]),
        ).observe(document.body, { subtree: true, childList: true, characterData: true });
      });
      await page.getByRole('button', { name: w.moveUp }).click();
      await at(page, '8 / 9');
      await eventually(async () => {
        const seen = await page.evaluate(() => window.seenWhileMoving);
        assert.deepEqual(seen.filter(([pos, shown]) => pos === '8 / 9' && shown !== 'Abreuvoir'), []);
      });
      await page.locator('.tr-text h2', { hasText: 'Abreuvoir' }).waitFor();
      await page.keyboard.press(w.forward);
      await eventually(async () => assert.notEqual(await title(page), 'Abreuvoir'));
      await page.keyboard.press(w.backward);

      await host.queueDialogAnswers(['Yes']);
      await page.getByRole('button', { name: w.del }).click();
      await at(page, '8 / 8');
      await eventually(async () => assert.notEqual(await title(page), 'Abreuvoir'));

      await host.queueDialogAnswers(['Yes']);
      await page.locator('.page-head').getByRole('button', { name: w.delLesson, exact: true }).click();
      await page.getByText(w.noCourses).waitFor();
    } finally {
      await app.stop();
    }
  });
}

for (const lang of ['ar', 'fr']) {
  test(`${lang}: presented, the last source stays above the navigation bar`, async () => {
    const app = await startApp(browser);
    const { page } = app;
    try {
      await page.setViewportSize({ width: 1024, height: 680 });
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Sources');
      await page.locator('nav.nav').getByRole('button', { name: words[lang].training }).click();
      await page.locator('.tr-card:not(.mine)').nth(8).click();
      await at(page, '1 / 30');
      await page.locator('.tr-dots button').last().click();
      await at(page, '30 / 30');
      await page.getByRole('button', { name: words[lang].present }).click();
      const show = page.locator('.tr-present');
      await show.waitFor();
      // A slide taller than the window starts at its top, the drawing too.
      await page.waitForFunction(() => {
        const art = document.querySelector('.tr-present .tr-art')?.getBoundingClientRect();
        const text = document.querySelector('.tr-present .tr-text')?.getBoundingClientRect();
        return art && text && art.height > 0 && Math.abs(art.top - text.top) <= 1;
      });
      await show.evaluate((el) => el.scrollTo(0, el.scrollHeight));
      await page.waitForFunction(() => {
        const el = document.querySelector('.tr-present');
        return el && Math.ceil(el.scrollTop + el.clientHeight) >= el.scrollHeight;
      });
      mkdirSync(join(root, 'test-output'), { recursive: true });
      await page.screenshot({ path: join(root, 'test-output', `presentation-sources-${lang}.png`) });
      await eventually(async () => {
        const box = await page.evaluate(() => {
          const el = document.querySelector('.tr-present');
          const nav = document.querySelector('.tr-nav');
          const urls = document.querySelectorAll('.tr-sources .tr-url');
          return {
            overflows: el.scrollHeight > el.clientHeight,
            lastLine: urls[urls.length - 1].getBoundingClientRect().bottom,
            navTop: nav.getBoundingClientRect().top,
            navBottom: nav.getBoundingClientRect().bottom,
            navBackground: getComputedStyle(nav).backgroundColor,
            panel: getComputedStyle(el).backgroundColor,
          };
        });
        // The slide is longer than the window, so the bar really stands over it.
        assert.ok(box.overflows);
        assert.ok(box.lastLine <= box.navTop, `last line at ${box.lastLine}, bar from ${box.navTop}`);
        assert.ok(box.navBottom <= 680);
        assert.equal(box.navBackground, box.panel);
      });
    } finally {
      await app.stop();
    }
  });
}
