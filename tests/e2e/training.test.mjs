// The training pages in both languages: the lesson list, the keys in each
// reading direction, the presentation, a copy to edit, a slide added with a
// drawing and moved, and deletions.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { browserForFile, newFarm, pickerInLanguage, startApp } from './steps.mjs';

/** The texts these journeys look for, from the front end's dictionary `d`. */
const shared = (d) => ({
  training: d.training,
  slidesN: d.slidesN,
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
    ...shared(dictionaries.ar),
    forward: 'ArrowLeft',
    backward: 'ArrowRight',
  },
  fr: {
    ...shared(dictionaries.fr),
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
      assert.equal(await cards.count(), 9);
      assert.equal(await cards.first().locator('.tr-count').textContent(), `9 ${w.slidesN}`);
      assert.equal(await page.getByText(w.noCourses).count(), 1);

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
      assert.ok((await page.locator('.tr-sources li').count()) === 4);
      assert.equal(await page.locator('.tr-sources a').count(), 0);
      await page.keyboard.press(w.forward);
      assert.equal(await position(page), '9 / 9');

      await page.getByRole('button', { name: w.present }).click();
      await page.locator('.tr-present').waitFor();
      assert.equal(await page.locator('.back-btn').isVisible(), false);
      await page.keyboard.press('Home');
      assert.equal(await title(page), firstTitle);
      await page.keyboard.press('Escape');
      await page.locator('.tr-present').waitFor({ state: 'detached' });

      await page.getByRole('button', { name: w.copy }).click();
      await page.getByRole('button', { name: w.addSlide }).waitFor();
      // The copy has the lesson's eight slides, without the sources.
      await at(page, '1 / 8');
      assert.equal(await title(page), firstTitle);

      await page.getByRole('button', { name: w.addSlide }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByLabel(w.slideTitle).fill('Abreuvoir');
      assert.equal(await dialog.locator('.art-choice').count(), 24);
      await dialog.getByRole('button', { name: 'water', exact: true }).click();
      await dialog.getByRole('button', { name: w.save, exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
      await at(page, '9 / 9');
      assert.equal(await title(page), 'Abreuvoir');
      assert.equal(await page.locator('.tr-slide svg').getAttribute('data-art'), 'water');

      await page.getByRole('button', { name: w.moveUp }).click();
      await at(page, '8 / 9');
      await page.locator('.tr-text h2', { hasText: 'Abreuvoir' }).waitFor();
      await page.keyboard.press(w.forward);
      assert.notEqual(await title(page), 'Abreuvoir');
      await page.keyboard.press(w.backward);

      await host.queueDialogAnswers(['Yes']);
      await page.getByRole('button', { name: w.del }).click();
      await at(page, '8 / 8');
      assert.notEqual(await title(page), 'Abreuvoir');

      await host.queueDialogAnswers(['Yes']);
      await page.locator('.page-head').getByRole('button', { name: w.delLesson, exact: true }).click();
      await page.getByText(w.noCourses).waitFor();
    } finally {
      await app.stop();
    }
  });
}
