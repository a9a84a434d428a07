// Going back: Alt with either arrow, the mouse's back button, Backspace
// outside text fields and the back button each take one step back; Backspace
// in a text field only deletes.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { appForFile, goTo, newFarm, onPage, texts } from './steps.mjs';
import { eventually } from '../settle.mjs';

const t = texts.ar;
const app = await appForFile();
const { page } = app;

before(async () => {
  await newFarm(page, 'ar', 'ضيعة الرجوع');
});

const backButton = () => page.getByRole('button', { name: t.back });

/** Presses and releases the mouse's back button over the content, as the device sends it. */
async function mouseBack() {
  const cdp = await page.context().newCDPSession(page);
  const box = await page.locator('main.content').boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2, button: 'back', clickCount: 1 };
  await cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', buttons: 8, ...at });
  await cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', buttons: 0, ...at });
  await cdp.detach();
}

/** Backspace with the focus on no field. */
async function backspaceOutsideFields() {
  await page.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
  await page.keyboard.press('Backspace');
}

test('each way back takes one step back; the back button goes with the last step', async () => {
  await onPage(page, 'ar', 'dashboard');
  await eventually(async () => assert.equal(await backButton().count(), 0));
  const visited = ['animals', 'zones', 'buy', 'births', 'animals'];
  for (const key of visited) {
    await goTo(page, 'ar', key);
    await onPage(page, 'ar', key);
  }
  // Going to the page already shown adds no step.
  await goTo(page, 'ar', 'animals');
  await eventually(async () => assert.equal(await backButton().getAttribute('title'), 'Alt + ←'));

  const ways = [
    ['Alt+ArrowLeft', () => page.keyboard.press('Alt+ArrowLeft')],
    ['Alt+ArrowRight', () => page.keyboard.press('Alt+ArrowRight')],
    ["the mouse's back button", mouseBack],
    ['Backspace outside a text field', backspaceOutsideFields],
    ['the back button', () => backButton().click()],
  ];
  const expected = ['births', 'buy', 'zones', 'animals', 'dashboard'];
  for (const [index, [way, step]] of ways.entries()) {
    await step();
    await onPage(page, 'ar', expected[index]);
    await eventually(async () => assert.equal(await backButton().count(), index < ways.length - 1 ? 1 : 0, `the back button after ${way}`));
  }
});

test('Backspace in the tag search deletes a character and stays on the page', async () => {
  await goTo(page, 'ar', 'zones');
  await onPage(page, 'ar', 'zones');
  const search = page.getByRole('search').getByRole('textbox');
  await search.fill('A12');
  await search.press('Backspace');
  await eventually(async () => assert.equal(await search.inputValue(), 'A1'));
  await search.press('Backspace');
  await eventually(async () => assert.equal(await search.inputValue(), 'A'));
  await onPage(page, 'ar', 'zones');
  await eventually(async () => assert.equal(await backButton().count(), 1));
  // Backspace outside the field still goes back.
  await backspaceOutsideFields();
  await onPage(page, 'ar', 'dashboard');
});
