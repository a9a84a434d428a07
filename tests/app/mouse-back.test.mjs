// The mouse's back button in the real window: X button 8 takes the page's
// back step and is not taken for a click on what lies under the pointer.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TITLE, windowForFile } from './window.mjs';
import { clickAt } from './x11.mjs';
import { eventually } from '../settle.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

const app = await windowForFile();

async function find(css) {
  await app.waitFor(`() => document.querySelector(${JSON.stringify(css)})`);
  return (await app.session.post('/element', { using: 'css selector', value: css }))[ELEMENT];
}

const click = async (css) => app.session.post(`/element/${await find(css)}/click`);
const navItem = (n) => `nav.nav > button:nth-child(${n})`;
const current = () => app.waitFor(`() => document.querySelector('nav.nav [aria-current=page]')?.textContent`);

test('the back button over a menu entry goes back instead of opening that entry', async () => {
  const name = await find('.farm-picker form input');
  await app.session.post(`/element/${name}/value`, { text: 'Ferme' });
  await click('.farm-picker form button[type=submit]');
  await click('.setup-card button[type=submit]');
  await find('aside.sidebar');
  const entries = await eventually(async () => {
    const shown = await app.session.execute(`return [...document.querySelectorAll('nav.nav > button')].map((b) => b.textContent)`);
    assert.ok(shown.length > 5, `the menu shows ${shown.length} entries`);
    return shown;
  });
  // Dashboard, then the flock, then the zones.
  await click(navItem(3));
  await click(navItem(4));
  await eventually(async () => assert.equal(await current(), entries[3]));

  const target = await app.session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return [r.x + r.width / 2, r.y + r.height / 2];`,
    [navItem(5)],
  );
  clickAt(TITLE, target[0], target[1], 8);
  await app.waitFor(`() => document.querySelector('nav.nav [aria-current=page]')?.textContent === ${JSON.stringify(entries[2])}`);
  clickAt(TITLE, target[0], target[1], 8);
  await app.waitFor(`() => document.querySelector('nav.nav [aria-current=page]')?.textContent === ${JSON.stringify(entries[0])}`);
  // No step is left: the page shows the dashboard without a back button.
  await eventually(async () => assert.equal(await current(), entries[0]));
  await eventually(async () => assert.equal(await app.session.execute(`return document.querySelector('.back-btn')`), null));
});
