// Toasts: a burst of messages never puts more than three on screen, and the
// newest ones are those kept.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { appForFile, newFarm, pickerInLanguage, texts } from './steps.mjs';
import { eventually } from '../settle.mjs';

const t = texts.fr;
const app = await appForFile();
const { page } = app;

before(async () => {
  await pickerInLanguage(page, 'fr');
  await newFarm(page, 'fr', 'Ferme des Messages');
});

test('five failed tag searches in a row show three toasts at most, the newest ones', async () => {
  // Numbers every toast as it appears and keeps the most on screen at once,
  // wherever their column stands (the strip of the form acted in, or the corner).
  await page.evaluate(() => {
    const seen = { added: 0, most: 0 };
    globalThis.__toastsSeen = seen;
    new MutationObserver(() => {
      const toasts = document.querySelectorAll('.toasts .toast');
      for (const node of toasts) if (!node.dataset.seq) node.dataset.seq = String(++seen.added);
      seen.most = Math.max(seen.most, toasts.length);
    }).observe(document.body, { childList: true, subtree: true });
  });
  const search = page.getByRole('search').getByRole('textbox');
  const tags = ['X1', 'X2', 'X3', 'X4', 'X5'];
  for (const tag of tags) {
    await search.fill(tag);
    await search.press('Enter');
  }
  await page.waitForFunction((n) => globalThis.__toastsSeen.added === n, tags.length);
  await eventually(async () => assert.equal(await page.evaluate(() => globalThis.__toastsSeen.most), 3));
  const err = ['toast err', t.tagNotFound];
  await eventually(async () => {
    const shown = await page
      .locator('.toasts .toast')
      .evaluateAll((nodes) => nodes.map((node) => [node.dataset.seq, node.className, node.textContent]));
    assert.deepEqual(shown, [['3', ...err], ['4', ...err], ['5', ...err]]);
  });
  // The input keeps the text that was not found.
  await eventually(async () => assert.equal(await search.inputValue(), 'X5'));
});
