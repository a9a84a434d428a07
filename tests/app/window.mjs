// The program's window for a test file: fresh per-user folders, WebKitWebDriver
// and a session on the automation build; `stop` ends what it started.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after } from 'node:test';
import assert from 'node:assert/strict';
import { eventually } from '../settle.mjs';
import { newSession, startDriver } from './webdriver.mjs';

export const TITLE = 'Harvel Farm';
export const root = resolve(import.meta.dirname, '../..');
export const output = join(root, 'test-output');
/** The automation build: $HARVEL_APP, or the one `scripts/build -DHARVEL_AUTOMATION=ON` makes. */
export const appBinary = process.env.HARVEL_APP ?? join(root, 'build/harvel-farm-automation');

/** `prepare(home)`, when given, runs once the fresh per-user folders are set and before the program starts. */
export async function startWindow(prepare) {
  // Fresh per-user folders: the data folder and the web view's storage land here.
  const home = mkdtempSync(join(tmpdir(), 'harvel-app-'));
  for (const dir of ['data', 'state', 'cache', 'prints']) mkdirSync(join(home, dir));
  process.env.XDG_DATA_HOME = join(home, 'data');
  process.env.XDG_STATE_HOME = join(home, 'state');
  process.env.XDG_CACHE_HOME = join(home, 'cache');
  // The automation build prints the page to PDF files here instead of opening the print dialog.
  process.env.HARVEL_PRINT_DIR = join(home, 'prints');
  process.env.MESA_SHADER_CACHE_DISABLE = 'true';
  await prepare?.(home);
  const driver = await startDriver();
  const app = {
    /** The number of prints asked of the window so far. */
    prints: 0,
    printDir: process.env.HARVEL_PRINT_DIR,
    session: await startWithReminderClosed(await newSession(driver.base, appBinary, ['--automation'])),
    /** Ends the session (closing the window) unless the test did. */
    endSession: async () => {
      const { session } = app;
      app.session = null;
      if (session) await session.end().catch(() => {});
    },
    stop: async () => {
      await app.endSession();
      await driver.stop();
      // The web view's helper processes may still be finishing their cache writes.
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
    /** Resolves with the first truthy value of a page function, polled every 50 ms. */
    waitFor: (script) =>
      app.session.executeAsync(`
        const done = arguments[arguments.length - 1];
        const check = () => { const v = (${script})(); if (v) done(v); else setTimeout(check, 50); };
        check();`),
  };
  return app;
}

/**
 * Waits for the program's first page and marks the weekly external-folder
 * reminder closed just now (unless a time is stored already), before any farm
 * opens: its timer would otherwise open it over the screens a test clicks. No
 * window test is about the reminder; the browser layer tests it.
 */
async function startWithReminderClosed(session) {
  // The first page may still be loading: poll from here, not from a script the load would cut.
  await eventually(async () =>
    assert.equal(
      await session.execute(
        `if (location.protocol !== 'harvel:' || document.readyState !== 'complete') return false;
         if (localStorage.getItem('farm.extRemind') === null) localStorage.setItem('farm.extRemind', String(Date.now()));
         return !document.querySelector('aside.sidebar');`,
      ),
      true,
      'the first page never loaded, or a farm opened before the reminder could be closed',
    ),
  );
  return session;
}

/** The window of a test file, started as the file loads and stopped after its tests; see startWindow for `prepare`. */
export async function windowForFile(prepare) {
  const app = await startWindow(prepare);
  after(() => app.stop());
  return app;
}

/** Runs a command through the page's bridge; gives [status, reply]. */
export function invokeInPage(session, command, body) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const { base, key } = globalThis.__HARVEL_IPC__;
     fetch(base + '/ipc/' + arguments[0], { method: 'POST',
       headers: { 'content-type': 'application/json', 'x-harvel-key': key }, body: JSON.stringify(arguments[1]) })
       .then(async (r) => done([r.status, await r.json()]), (e) => done(['failed', String(e)]));`,
    [command, body],
  );
}

/** Finding, clicking and typing by XPath in the window; `button` and `field` make the XPaths by visible text. */
export function windowActions({ session, waitFor }) {
  async function element(xpath) {
    await waitFor(`() => document.evaluate(${JSON.stringify(xpath)}, document, null, 9, null).singleNodeValue`);
    const found = await session.post('/element', { using: 'xpath', value: xpath });
    return Object.values(found)[0];
  }
  return {
    element,
    click: async (xpath) => session.post(`/element/${await element(xpath)}/click`),
    async type(xpath, text) {
      const id = await element(xpath);
      await session.post(`/element/${id}/clear`);
      await session.post(`/element/${id}/value`, { text });
    },
    button: (text) => `//button[normalize-space()=${JSON.stringify(text)}]`,
    field: (label) => `//label[.//span[normalize-space()=${JSON.stringify(label)}]]//input`,
  };
}

/** From the main layout in Arabic: opens the sync page and signs in to the site at `base`. */
export async function signInOnSyncPage(app, base, phone, password) {
  const { click, type, button, field } = windowActions(app);
  await click('//nav//button[contains(., "المزامنة")]');
  await click(button('🌐 الربط بحسابي على الموقع'));
  await type(field('عنوان الموقع'), base);
  await type(field('الهاتف أو البريد الإلكتروني'), phone);
  await type(field('كلمة المرور'), password);
  await click(`//form[@class="site-form"]//button[@type="submit"]`);
}

/** Makes a first farm of the name from the picker's form, passes the first-run form, and waits for the layout. */
export async function newFarmInWindow(app, name) {
  await createFarmInWindow(app, name);
  await app.waitFor(`() => { const b = document.querySelector('.setup-card button[type=submit]'); if (b) b.click(); return !!b; }`);
  await app.waitFor(`() => document.querySelector('aside.sidebar')`);
}

/** Creates a farm from the picker's form and waits for its first-run form. */
export async function createFarmInWindow(app, name) {
  const { session } = app;
  // The first page may still be loading: poll from here, not from a script the load would cut.
  await eventually(async () =>
    assert.equal(await session.execute(`return !!document.querySelector('.farm-picker form input')`), true, 'the farm picker never showed'),
  );
  // Typed as React expects: the native setter, then an input event.
  await session.execute(
    `const input = document.querySelector('.farm-picker form input');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    [name],
  );
  await app.waitFor(`() => { const b = document.querySelector('.farm-picker form button[type=submit]'); const ready = b && !b.disabled; if (ready) b.click(); return ready; }`);
  await app.waitFor(`() => document.querySelector('.setup-card input[name=targetEwes]')`);
}

/**
 * Prints the current page by a real click on its head's print button (whose
 * text is given), and waits until WebKit has written it; gives the PDF's path.
 */
export async function printFromPage(app, text) {
  const n = ++app.prints;
  await windowActions(app).click(`//div[contains(@class, "page-head")]//button[normalize-space()=${JSON.stringify(text)}]`);
  const error = await app.waitFor(`() => (window.harvelPrintError || window.harvelPrints >= ${n}) && (window.harvelPrintError ?? 'none')`);
  assert.equal(error, 'none', 'the print failed');
  return join(app.printDir, `print-${n}.pdf`);
}

/** Saves a screenshot of the window, once painted, as test-output/<name>; gives its bytes. */
export async function saveScreenshot(session, name) {
  await session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  const png = Buffer.from(await session.get('/screenshot'), 'base64');
  mkdirSync(output, { recursive: true });
  writeFileSync(join(output, name), png);
  return png;
}
