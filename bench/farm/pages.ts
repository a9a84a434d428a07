// Times the pages in Chromium against the devhost that has the farm open:
// from the click (on the menu, a filter, a box or the tag search) to the
// page rendered with its rows and painted, as the user waits for it. The
// dashboard and the overview count as rendered once their charts are drawn.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { median } from './loads';

const CHROMIUM = '/usr/bin/chromium';
const here = path.dirname(fileURLToPath(import.meta.url));

export interface PageTiming {
  name: string;
  /** The repository load the step makes, as the table above names it. */
  load: string;
  ms: number;
}

/** What to do and what to wait for, run inside the page. */
interface Act {
  /** A click on this element, or, with `value`, this select set to the value, or, with `submit`, this form sent. */
  target: string;
  value?: string;
  submit?: boolean;
  /** Done once this element exists and its text includes `text` (or no longer does, with `gone`). */
  done: string;
  text?: string;
  gone?: boolean;
}

// In the page: acts, waits for the element and its text, then for one painted frame.
async function act({ target, value, submit, done, text, gone }: Act): Promise<number> {
  const el = document.querySelector<HTMLElement>(target);
  if (!el) throw new Error(`nothing at ${target}`);
  const t0 = performance.now();
  if (submit) (el as HTMLFormElement).requestSubmit();
  else if (value === undefined) el.click();
  else {
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!.call(el, value);
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }
  await new Promise<void>((resolve) => {
    const check = () => {
      const node = document.querySelector(done);
      const has = !!node && (!text || node.textContent!.includes(text));
      if (node && has !== !!gone) resolve();
      else requestAnimationFrame(check);
    };
    check();
  });
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  return performance.now() - t0;
}

const menu = (icon: string) => `nav.nav button[data-icon="${icon}"]`;
// A form page that reads little: the timed pages are left for it between rounds.
const AWAY = menu('🛒');
const STATUS = '.filter-bar select[data-filter=status]';
const ACTIVE_BOX = '.page-head .actions input[type=checkbox]';
const TOTAL = 'table.ranking tfoot td:first-child';

/**
 * Opens the devhost's page and the farm (set up already) and times each step `rounds` times; a reason when it cannot.
 */
export async function timePages(
  base: string,
  counts: { animals: number; zones: number; eweCode: string },
  rounds: number,
): Promise<PageTiming[] | string> {
  if (!existsSync(CHROMIUM)) return `${CHROMIUM} is missing`;
  const { chromium } = createRequire(path.join(here, '../../ui/package.json'))('playwright-core');
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
    page.setDefaultTimeout(300_000);
    page.on('pageerror', (error: Error) => console.error('  page error:', error.message));
    // The weekly external-folder reminder would cover the pages being timed.
    await page.addInitScript(() => localStorage.setItem('farm.extRemind', String(Date.now())));
    await page.goto(`${base}/`);
    await page.locator('.farm-picker .farm-item').first().click();
    await page.locator('aside.sidebar, .setup-card').first().waitFor();
    if (await page.locator('.setup-card').count()) {
      // The first-run form asks for the farm's name when the farm has none.
      const name = page.locator('.setup-card input:not([type=number])').first();
      if ((await name.count()) && !(await name.inputValue())) await name.fill('Bench');
      await page.locator('.setup-card button[type=submit]').click();
    }
    await page.locator('aside.sidebar').waitFor();
    // Menu entries and the status filter by marks that hold in either language.
    await page.evaluate(() => {
      for (const icon of document.querySelectorAll('nav.nav .nav-icon')) (icon.parentElement as HTMLElement).dataset.icon = icon.textContent!;
    });
    const run = (a: Act): Promise<number> =>
      Promise.race([
        page.evaluate(act, a),
        new Promise<number>((_, fail) => setTimeout(() => fail(new Error(`no ${a.done} within 60 s`)), 60_000)),
      ]);
    const markStatus = () =>
      page.evaluate(() => {
        for (const s of document.querySelectorAll<HTMLSelectElement>('.filter-bar select'))
          if ([...s.options].some((o) => o.value === 'sold')) s.dataset.filter = 'status';
      });
    const all = `(${counts.animals})`;
    const steps: [string, string, number[]][] = [
      ['animals page (active)', 'listAnimals active', []],
      ['animals, status all', 'listAnimals all', []],
      ['ewe ranking page', 'ewePerformance', []],
      ['ranking, every ewe', 'ewePerformance', []],
      ['zones page', 'listZones', []],
      ['treatments page (200 newest)', 'listTreatments', []],
      ['sales page, all time', 'sales all time', []],
      ['card of the ewe of most lambings', 'getAnimal ewe', []],
      ['dashboard page, charts drawn', 'dashboard', []],
      ['overview page, chart drawn', 'overview', []],
      ['feed page', 'listFeedTypes', []],
    ];
    const [animals, animalsAll, ranking, rankingAll, zones, treatments, sales, card, dashboard, overview, feed] = steps.map((s) => s[2]);
    // The sales page keeps its month in memory: "all" once, and every later visit shows all time.
    await page.locator(menu('💵')).click();
    await page.locator('.filter-bar button.ghost').click();
    for (let i = 0; i < rounds; i++) {
      await page.locator(AWAY).click();
      // The farm's months end before today's twelve: the herd's areas show the charts drawn.
      dashboard!.push(await run({ target: menu('📊'), done: '.herd-chart .recharts-area' }));

      await page.locator(AWAY).click();
      overview!.push(await run({ target: menu('🔭'), done: '.card .recharts-bar-rectangle' }));

      await page.locator(AWAY).click();
      feed!.push(await run({ target: menu('🌾'), done: '.feed-card, .page .empty' }));

      await page.locator(AWAY).click();
      animals!.push(await run({ target: menu('🐑'), done: '.card table.table tbody tr' }));
      await markStatus();
      animalsAll!.push(await run({ target: STATUS, value: 'all', done: '.page-head h2 .muted', text: all }));
      await run({ target: STATUS, value: 'active', done: '.page-head h2 .muted', text: all, gone: true });

      await page.locator(AWAY).click();
      ranking!.push(await run({ target: menu('🏆'), done: 'table.ranking tbody tr.clickable' }));
      // The page counts ewes on its own day: done when the total row's count changes.
      const activeOnly = (await page.locator(TOTAL).textContent())!;
      rankingAll!.push(await run({ target: ACTIVE_BOX, done: TOTAL, text: activeOnly, gone: true }));
      const every = (await page.locator(TOTAL).textContent())!;
      await run({ target: ACTIVE_BOX, done: TOTAL, text: every, gone: true });

      await page.locator(AWAY).click();
      zones!.push(await run({ target: menu('🏡'), done: `.zone-grid > :nth-child(${counts.zones})` }));

      await page.locator(AWAY).click();
      treatments!.push(await run({ target: menu('💉'), done: '.card table.table tbody tr' }));

      await page.locator(AWAY).click();
      sales!.push(await run({ target: menu('💵'), done: '.filter-bar .pill' }));

      await page.locator(AWAY).click();
      await page.locator('input.tag-search').fill(counts.eweCode);
      card!.push(await run({ target: 'form.tag-form', submit: true, done: '.animal-card .chips' }));

    }
    return steps.map(([name, load, times]) => ({ name, load, ms: median(times) }));
  } finally {
    await browser.close();
  }
}
