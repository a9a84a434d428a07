// The ewe ranking printed by the window on Letter, shorter than A4: the page
// cannot know the paper, so its sheets must stand whole on both.
import { test } from 'node:test';
import { newFarmInWindow, windowForFile } from './window.mjs';
import { checkRankingPrinted } from './ranking-print.mjs';

const app = await windowForFile(() => {
  process.env.HARVEL_PRINT_PAPER = 'na_letter';
});

test('the ewe ranking of many pages prints each row whole on Letter, under the headings on every page', async () => {
  await newFarmInWindow(app, 'Ferme du Papier');
  await checkRankingPrinted(app, 'letter');
});
