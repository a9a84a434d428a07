// The real window under Xvfb: a farm made through the picker and the setup
// form, then a lesson presented in Arabic, with a screenshot; then, at the
// smallest window, every built-in slide in view with its navigation bar, on
// the page and presented, in both languages.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { eventually } from '../settle.mjs';
import { saveScreenshot, TITLE, windowForFile } from './window.mjs';
import { resize, restore, windowSize } from './x11.mjs';

const app = await windowForFile();
const { session } = app;

/** Waits until the expression in the page gives a true value; gives that value. */
const waitFor = (expression) => app.waitFor(`() => ${expression}`);

/** Types into a React input as the user would, then submits its form. */
function typeAndSubmit(selector, value) {
  return session.execute(
    `const input = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[1]);
     input.dispatchEvent(new Event('input', { bubbles: true }));
     input.form.requestSubmit();`,
    [selector, value],
  );
}

const click = (expression) => session.execute(`(${expression}).click();`);

test('a lesson is presented in Arabic, right to left, in the real window', async () => {
  await waitFor(`document.querySelector('.farm-picker input')`);
  await typeAndSubmit('.farm-picker input', 'ضيعة الأطلس');
  await waitFor(`document.querySelector('.setup input[name=targetEwes]')`);
  await typeAndSubmit('.setup input[name=targetEwes]', '300');
  await waitFor(`document.querySelector('aside.sidebar')`);

  await click(`[...document.querySelectorAll('nav.nav button')].find((b) => b.textContent.includes('التكوين'))`);
  await waitFor(`document.querySelector('.tr-card')`);
  await click(`document.querySelector('.tr-card')`);
  await waitFor(`document.querySelector('.tr-pos')?.textContent === '1 / 9'`);
  await click(`[...document.querySelectorAll('.page-head button')].find((b) => b.textContent.startsWith('▶'))`);
  await waitFor(`document.querySelector('.tr-present')`);
  // The left arrow goes forward in Arabic.
  await session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft' }));`);
  await waitFor(`document.querySelector('.tr-pos')?.textContent === '2 / 9'`);

  await eventually(async () => {
    const shown = await session.execute(`return [document.documentElement.dir, document.querySelector('.tr-text h2').textContent,
      document.querySelector('.tr-slide svg')?.getAttribute('data-art'), document.querySelector('.tr-slide svg')?.textContent.replace(/[^0-9]/g, ''),
      getComputedStyle(document.querySelector('.tr-present')).position]`);
    // The drawing writes the farm's alert age.
    assert.deepEqual(shown, ['rtl', 'تنبيه 21 يوم', 'lamb21', '21', 'fixed']);
  });

  // The slide's fade-in has ended.
  await waitFor(`document.querySelector('.tr-slide').getAnimations().every((a) => a.playState === 'finished')`);
  const png = await saveScreenshot(session, 'lesson-ar.png');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
});

/** What does not fit of the slide shown, as in the browser test: an empty list when all is in view. */
const misfit = `const presenting = arguments[0];
  const wrong = [];
  const box = (selector) => document.querySelector(selector)?.getBoundingClientRect();
  const nav = box('.tr-nav');
  const text = document.querySelector('.tr-text');
  const textBottom = Math.max(...[...text.children].map((child) => child.getBoundingClientRect().bottom));
  if (textBottom > nav.top + 1) wrong.push('text down to ' + Math.round(textBottom) + ', bar from ' + Math.round(nav.top));
  if (nav.bottom > innerHeight + 1) wrong.push('bar down to ' + Math.round(nav.bottom));
  for (const button of document.querySelectorAll('.tr-nav > .btn')) {
    const { left, right } = button.getBoundingClientRect();
    if (left < -1 || right > innerWidth + 1) wrong.push(button.textContent + ' from ' + Math.round(left) + ' to ' + Math.round(right));
  }
  for (const el of [document.scrollingElement, ...document.querySelectorAll('.content, .tr-present')])
    if (el && el !== document.body && el.scrollHeight > el.clientHeight + 1 && getComputedStyle(el).overflowY !== 'visible')
      wrong.push((el.className || el.tagName) + ' scrolls ' + (el.scrollHeight - el.clientHeight) + 'px');
  if (!presenting && box('.page-head .actions').top >= box('.page-head h2').bottom - 1) wrong.push('head on two rows');
  return wrong;`;

test('at 1024 x 680 every built-in slide fits the real window, on the page and presented, in both languages', async () => {
  await session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));`);
  await waitFor(`!document.querySelector('.tr-present')`);
  restore(TITLE);
  resize(TITLE, 1024, 680);
  await eventually(() => assert.deepEqual(windowSize(TITLE), { width: 1024, height: 680 }));
  await waitFor(`innerWidth <= 1024 && innerHeight <= 680`);
  const misfits = [];
  for (const lang of ['ar', 'fr']) {
    const d = dictionaries[lang];
    if (lang === 'fr') await click(`[...document.querySelectorAll('aside.sidebar button')].find((b) => b.textContent.includes('Français'))`);
    await waitFor(`document.documentElement.lang === '${lang}'`);
    for (let lesson = 0; lesson < 9; lesson++) {
      await click(`[...document.querySelectorAll('nav.nav button')].find((b) => b.textContent.includes(${JSON.stringify(d.training)}))`);
      await waitFor(`document.querySelectorAll('.tr-card:not(.mine)').length === 9`);
      await click(`document.querySelectorAll('.tr-card:not(.mine)')[${lesson}]`);
      await waitFor(`document.querySelector('.tr-pos')?.textContent.startsWith('1 /')`);
      const count = await session.execute(`return document.querySelectorAll('.tr-dots button').length`);
      // The last slide lists the sources: a reference list, read by scrolling.
      for (const presenting of [false, true]) {
        if (presenting) {
          await click(`[...document.querySelectorAll('.page-head button')].find((b) => b.textContent.startsWith('▶'))`);
          await waitFor(`document.querySelector('.tr-present')`);
        }
        for (let i = 0; i < count - 1; i++) {
          await click(`document.querySelectorAll('.tr-dots button')[${i}]`);
          await waitFor(
            `document.querySelector('.tr-pos')?.textContent.startsWith('${i + 1} /') && document.querySelector('.tr-slide').getAnimations().every((a) => a.playState === 'finished')`,
          );
          const wrong = await session.execute(misfit, [presenting]);
          if (wrong.length) {
            const title = await session.execute(`return document.querySelector('.tr-text h2').textContent`);
            misfits.push(`${lang} ${presenting ? 'presented' : 'page'} ${lesson + 1}.${i + 1} «${title}»: ${wrong.join('; ')}`);
          }
        }
        if (presenting) {
          await session.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));`);
          await waitFor(`!document.querySelector('.tr-present')`);
        }
      }
    }
  }
  assert.deepEqual(misfits, []);
});
