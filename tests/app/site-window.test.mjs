// The sync page in the real window, in Arabic: the secure harvel:// page
// reaches the site's stand-in on http://127.0.0.1 (preflight and all), signs
// in and lists the account's farms; the ad banner's link goes to the system
// browser and the window's own view stays on the program.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { startSite } from '../site/server.mjs';
import { saveScreenshot, signInOnSyncPage, windowActions, windowForFile } from './window.mjs';
import { eventually } from '../settle.mjs';

const phone = '0633333333';

/** A stand-in for the system browser: it notes each address it is asked to open. */
function fakeBrowser(dataHome, configHome, log) {
  mkdirSync(join(dataHome, 'applications'), { recursive: true });
  const script = join(dataHome, 'test-browser');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  writeFileSync(
    join(dataHome, 'applications', 'harvel-test-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Test browser',
      `Exec=${script} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
      'NoDisplay=true',
      '',
    ].join('\n'),
  );
  writeFileSync(
    join(configHome, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=harvel-test-browser.desktop\nx-scheme-handler/https=harvel-test-browser.desktop\n',
  );
}

let opened;
const site = await startSite();
site.addAccount({ name: 'سمير', phone, password: 'secret1' });
site.addFarm(phone, 'ضيعة الجبل', { stats: { animals: 42 } });
site.setAds('ar', [{ id: 'w1', text: 'علف ممتاز هذا الشهر', link: 'https://ads.example/promo', btn: 'اكتشف' }]);

const app = await windowForFile((home) => {
  mkdirSync(join(home, 'config'));
  process.env.XDG_CONFIG_HOME = join(home, 'config');
  // No Secret Service here: the window keeps the token in memory and says so.
  process.env.DBUS_SESSION_BUS_ADDRESS = 'unix:path=/nonexistent/harvel-test-bus';
  opened = join(home, 'opened.txt');
  fakeBrowser(process.env.XDG_DATA_HOME, process.env.XDG_CONFIG_HOME, opened);
});
after(() => site.stop());
const { session, waitFor } = app;

const { click, type, button, field } = windowActions(app);

test('the sync page signs in to the loopback site from the secure page and lists the farms', async () => {
  await type(field('اسم ضيعتك الأولى'), 'ضيعة النافذة');
  await click(button('إنشاء وفتح'));
  await type(field('عدد النعاج المستهدف'), '300');
  await click(button('ابدأ'));
  await signInOnSyncPage(app, site.base, phone, 'secret1');
  await waitFor(`() => document.querySelectorAll('.farm-list .farm-item').length === 1`);

  await eventually(async () => {
    const items = await session.execute(
      `return [...document.querySelectorAll('.farm-item-body')].map((e) => e.textContent)`,
    );
    assert.deepEqual(items, ['ضيعة الجبل 42 رأس']);
  });
  await eventually(async () => assert.equal(
    await session.execute(`return document.querySelector('.memory-only')?.textContent ?? null`),
    '🔓 لا توجد خزنة كلمات سر في النظام: يبقى الاتصال محفوظا حتى إغلاق البرنامج فقط.',
  ));
  // WebKit's rules for a secure custom scheme calling loopback HTTP: preflighted, sent, read.
  const login = site.log.find((r) => r.path === '/api/app/login');
  assert.equal(login.origin, 'harvel://localhost');
  assert.deepEqual(login.body, { id: phone, password: 'secret1' });
  const farms = site.log.find((r) => r.path === '/api/farms');
  assert.equal(farms.origin, 'harvel://localhost');
  assert.match(farms.authorization, /^Bearer [0-9a-f]{32}$/);
  assert.ok(site.preflights.some((p) => p.path === '/api/farms' && p.origin === 'harvel://localhost'));
  await eventually(async () => assert.equal(
    await session.execute(`return localStorage.getItem('harvel.account')`),
    JSON.stringify({ name: 'سمير', phone }),
  ));
});

test('a screenshot of the sync page in Arabic is saved', async () => {
  const png = await saveScreenshot(session, 'sync-page-ar.png');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
});

test("the ad banner's link opens in the system browser, never in the window's view", async () => {
  // The banner is chosen when the layout mounts: open the farm again.
  await session.post('/refresh');
  await click(`//button[contains(@class, "farm-item")][contains(., "ضيعة النافذة")]`);
  await waitFor(`() => document.querySelector('.ad-banner .ad-text')?.textContent`);
  const before = await session.execute('return location.href');
  await click(`//div[contains(@class, "ad-banner")]//div[@class="ad-text"]`);
  // Wait for the system browser to be asked (polling the note it leaves).
  await eventually(() => {
    assert.ok(existsSync(opened), 'the system browser was never asked');
    assert.equal(readFileSync(opened, 'utf8'), 'https://ads.example/promo\n');
  });
  await eventually(async () => assert.equal(await session.execute('return location.href'), before));
  assert.match(before, /^harvel:\/\/localhost\//);
  await eventually(async () => assert.equal(await session.execute(`return document.querySelector('aside.sidebar') !== null`), true));
  const handles = await session.get('/window/handles');
  assert.equal(handles.length, 1);
});
