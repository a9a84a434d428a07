// A site sync in the real window holds its farm: while the site is slow to
// answer, the switch-farm button is disabled and a click on it changes
// nothing, the panel offers its cancel; once the site answers, the sync ends
// on the farm it started on and the button works again.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { startSite } from '../site/server.mjs';
import { invokeInPage, newFarmInWindow, saveScreenshot, signInOnSyncPage, windowActions, windowForFile } from './window.mjs';
import { eventually } from '../settle.mjs';

const phone = '0644444444';
const site = await startSite();
site.addAccount({ name: 'سمير', phone, password: 'secret1' });
const siteFarm = site.addFarm(phone, 'أطلس');

const app = await windowForFile((home) => {
  mkdirSync(join(home, 'config'));
  process.env.XDG_CONFIG_HOME = join(home, 'config');
  process.env.DBUS_SESSION_BUS_ADDRESS = 'unix:path=/nonexistent/harvel-test-bus';
});
after(() => site.stop());
const { session, waitFor } = app;

const { click, button } = windowActions(app);
const switchDisabled = () => session.execute(`return document.querySelector('.switch-farm button').disabled`);

test('the farm cannot be switched while its site sync runs, and the sync ends on it', async () => {
  await newFarmInWindow(app, 'أطلس');
  for (const code of ['S-0001', 'S-0002', 'S-0003']) {
    const [status] = await invokeInPage(session, 'db_execute', {
      sql: "INSERT INTO animals (code, sex, origin, entry_date) VALUES (?, 'F', 'initial', '2024-01-01')",
      params: [code],
    });
    assert.equal(status, 200);
  }
  await signInOnSyncPage(app, site.base, phone, 'secret1');
  await waitFor(`() => document.querySelectorAll('.farm-list .farm-item').length === 1`);

  let release;
  site.knobs = { hold: { match: 'GET /api/farms/', until: new Promise((resolve) => (release = resolve)) } };
  await eventually(async () => assert.equal(await switchDisabled(), false));
  await click(button('🔗 ربط'));
  await waitFor(`() => document.querySelector('.switch-farm button').disabled`);
  await eventually(() => assert.ok(site.log.some((r) => r.method === 'GET' && r.path.endsWith('/data')), 'the download never started'));
  await eventually(async () => assert.equal(await switchDisabled(), true));
  await eventually(async () => assert.equal(await session.execute(`return !!document.evaluate('//button[normalize-space()="إلغاء"]', document, null, 9, null).singleNodeValue`), true));
  await saveScreenshot(session, 'site-sync-running-ar.png');
  // A click on the disabled button changes nothing: the layout stays on this farm.
  await session.execute(`document.querySelector('.switch-farm button').click()`);
  await eventually(async () => assert.equal(await session.execute(`return document.querySelector('aside.sidebar') !== null`), true));

  release();
  await waitFor(`() => !document.querySelector('.switch-farm button').disabled`);
  await waitFor(`() => document.querySelector('.site-panel')?.textContent.includes('آخر مزامنة')`);
  assert.equal(site.farm(siteFarm).meta?.stats?.animals, 3);
  const [, rows] = await invokeInPage(session, 'db_select', {
    sql: "SELECT value FROM settings WHERE key = 'syncSiteFarmId'",
    params: [],
  });
  assert.deepEqual(rows, [{ value: String(siteFarm) }]);

  await click('//div[@class="switch-farm"]//button');
  await waitFor(`() => document.querySelector('.farm-picker')`);
});
