// The real window under Xvfb: a farm made through the picker and the setup
// form, then a lesson presented in Arabic, with a screenshot.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { eventually } from '../settle.mjs';
import { saveScreenshot, windowForFile } from './window.mjs';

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
