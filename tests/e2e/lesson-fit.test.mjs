// Every slide of the built-in lessons, in both languages, at the smallest
// window the program opens (1024 × 680): on the page and presented, its text
// and its navigation bar are in view without scrolling, and the head keeps its
// title and buttons on one row. A farm's own slide longer than the window is
// read to its end with Page Down or Space before the next slide comes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { browserForFile, newFarm, pickerInLanguage, startApp } from './steps.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();
const SIZE = { width: 1024, height: 680 };

/** Waits until the viewer shows the slide at `i` (from 0) with its fade-in over. */
const settled = (page, i) =>
  page.waitForFunction((want) => {
    const slide = document.querySelector('.tr-slide');
    return document.querySelector('.tr-pos')?.textContent.startsWith(`${want} /`) && slide?.getAnimations().every((a) => a.playState === 'finished');
  }, i + 1);

/** What does not fit of the slide shown: an empty list when all of it is in view. */
const misfit = (page, presenting) =>
  page.evaluate((presenting) => {
    const wrong = [];
    const box = (selector) => document.querySelector(selector)?.getBoundingClientRect();
    const nav = box('.tr-nav');
    const text = document.querySelector('.tr-text');
    const textBottom = Math.max(...[...text.children].map((child) => child.getBoundingClientRect().bottom));
    if (textBottom > nav.top + 1) wrong.push(`text down to ${Math.round(textBottom)}, bar from ${Math.round(nav.top)}`);
    if (nav.bottom > innerHeight + 1) wrong.push(`bar down to ${Math.round(nav.bottom)}`);
    for (const button of document.querySelectorAll('.tr-nav > .btn')) {
      const { left, right } = button.getBoundingClientRect();
      if (left < -1 || right > innerWidth + 1) wrong.push(`«${button.textContent}» from ${Math.round(left)} to ${Math.round(right)}`);
    }
    if (box('.tr-text h2').top < 0) wrong.push('title above the window');
    // Nothing on the way scrolls: what is in view is all there is.
    for (const el of [document.scrollingElement, ...document.querySelectorAll('.content, .tr-present')])
      if (el && el.scrollHeight > el.clientHeight + 1 && getComputedStyle(el).overflowY !== 'visible' && el !== document.body)
        wrong.push(`${el.className || el.tagName} scrolls ${el.scrollHeight - el.clientHeight}px`);
    if (!presenting) {
      const title = box('.page-head h2');
      const actions = box('.page-head .actions');
      if (actions.top >= title.bottom - 1) wrong.push('head on two rows');
    }
    return wrong;
  }, presenting);

for (const lang of ['ar', 'fr']) {
  const d = dictionaries[lang];

  test(`${lang}: every built-in slide fits at 1024 × 680, on the page and presented`, async () => {
    const app = await startApp(browser);
    const { page } = app;
    try {
      await page.setViewportSize(SIZE);
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Diapos');
      const misfits = [];
      for (let lesson = 0; lesson < 9; lesson++) {
        await page.locator('nav.nav').getByRole('button', { name: d.training }).click();
        await page.locator('.tr-card:not(.mine)').nth(lesson).click();
        await settled(page, 0);
        const count = await page.locator('.tr-dots button').count();
        // The last slide lists the sources: a reference list, read by scrolling.
        for (const presenting of [false, true]) {
          if (presenting) await page.getByRole('button', { name: '▶ ' + d.present }).click();
          for (let i = 0; i < count - 1; i++) {
            await page.locator('.tr-dots button').nth(i).click();
            await settled(page, i);
            const wrong = await misfit(page, presenting);
            if (wrong.length) misfits.push(`${presenting ? 'presented' : 'page'} ${lesson + 1}.${i + 1} «${await page.locator('.tr-text h2').textContent()}»: ${wrong.join('; ')}`);
          }
          if (presenting) {
            await page.keyboard.press('Escape');
            await page.locator('.tr-present').waitFor({ state: 'detached' });
          }
        }
      }
      assert.deepEqual(misfits, []);
    } finally {
      await app.stop();
    }
  });
}

for (const [lang, key] of [
  ['ar', 'PageDown'],
  ['fr', 'PageDown'],
  ['fr', ' '],
]) {
  test(`${lang}: «${key}» reads a farm's long slide to its end, then goes on`, async () => {
    const d = dictionaries[lang];
    const app = await startApp(browser);
    const { page } = app;
    try {
      await page.setViewportSize(SIZE);
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, 'Ferme Longue');
      await page.locator('nav.nav').getByRole('button', { name: d.training }).click();
      await page.locator('.tr-card:not(.mine)').nth(4).click();
      await page.getByRole('button', { name: '📝 ' + d.copyToEdit }).click();
      await page.getByRole('button', { name: '+ ' + d.addSlide }).waitFor();
      // A long slide, moved up one so that another follows it.
      await page.getByRole('button', { name: '+ ' + d.addSlide }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel(d.slideTitle).fill('Long');
      const points = Array.from({ length: 24 }, (_, k) => `Point ${k + 1} : une ligne de la ferme.`);
      await dialog.getByLabel(d.points).fill(points.join('\n'));
      await dialog.getByRole('button', { name: d.save, exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.locator('.tr-text h2', { hasText: 'Long' }).waitFor();
      const count = await page.locator('.tr-dots button').count();
      await page.getByRole('button', { name: '⇡ ' + d.moveUp }).click();
      await settled(page, count - 2);
      await page.locator('.tr-text h2', { hasText: 'Long' }).waitFor();
      await page.getByRole('button', { name: '▶ ' + d.present }).click();
      await page.locator('.tr-present').waitFor();
      await settled(page, count - 2);

      const state = () =>
        page.evaluate(() => {
          const el = document.querySelector('.tr-present');
          const items = [...document.querySelectorAll('.tr-text li')];
          const nav = document.querySelector('.tr-nav').getBoundingClientRect();
          return {
            pos: document.querySelector('.tr-pos').textContent,
            top: el.scrollTop,
            end: Math.ceil(el.scrollTop + el.clientHeight) >= el.scrollHeight,
            lastInView: items.at(-1).getBoundingClientRect().bottom <= nav.top + 1,
          };
        });
      const first = await state();
      assert.equal(first.end, false, 'the slide is longer than the window');
      assert.equal(first.top, 0);
      // Each press shows more of the slide, until its last point is above the bar.
      let before = first;
      for (let press = 0; !before.end; press++) {
        assert.ok(press < 20, 'the end of the slide is reached');
        await page.keyboard.press(key);
        const now = await eventually(async () => {
          const s = await state();
          assert.ok(s.top > before.top || s.pos !== before.pos);
          return s;
        });
        assert.equal(now.pos, first.pos, 'the slide stays while some of it is hidden');
        before = now;
      }
      assert.equal(before.lastInView, true);
      // At its end, the key goes on to the next slide, shown from its top.
      await page.keyboard.press(key);
      await eventually(async () => {
        const s = await state();
        assert.notEqual(s.pos, first.pos);
        assert.equal(s.top, 0);
      });
    } finally {
      await app.stop();
    }
  });
}
