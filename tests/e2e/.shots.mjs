// Ad-hoc screenshots (not a test).
import { hostSql, startBrowser } from './steps.mjs';
import { flockApp, openPage } from './flock.mjs';
const out = '/tmp/flock-shots';
const browser = await startBrowser();
for (const lang of ['ar', 'fr']) {
  const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الأطلس' : 'Ferme du Sud');
  const { page, host } = app;
  const stmts = [
    { sql: "INSERT INTO zones (name, capacity, notes) VALUES ('Bergerie', 5, 'près du puits'), ('Parc <b>Nord</b>', NULL, NULL), ('Prairie', 30, NULL)", params: [] },
  ];
  for (let i = 1; i <= 40; i++) {
    const sex = i % 7 === 0 ? 'M' : 'F';
    const birth = `20${String(10 + (i % 14)).padStart(2, '0')}-0${1 + (i % 9)}-1${i % 9}`;
    stmts.push({
      sql: "INSERT INTO animals (code, sex, breed, birth_date, birth_date_estimated, status, origin, entry_date, zone_id, is_breeder, name, ear_tag, purchase_price) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
      params: [`S-${String(i).padStart(4, '0')}`, sex, ['Sardi', "D'man", 'Timahdite', null][i % 4], birth, i % 2, i % 9 === 0 ? 'sold' : i % 11 === 0 ? 'dead' : 'active', ['initial', 'purchased', 'born'][i % 3], '2020-01-01', i % 5 === 0 ? null : 1 + (i % 3), sex === 'M' ? 1 : 0, i % 6 === 0 ? 'Zina <i>x</i>' : null, i % 4 === 0 ? String(100 + i) : null, i % 3 === 1 ? 1200 : null],
    });
  }
  for (let i = 1; i <= 20; i++) {
    stmts.push({ sql: 'INSERT INTO lambings (ewe_id, date, born_alive, stillborn) VALUES (?,?,?,?)', params: [1 + (i % 12), `202${i % 5}-0${1 + (i % 8)}-10`, 1 + (i % 2), i % 5 === 0 ? 1 : 0] });
  }
  for (let i = 20; i <= 40; i++) stmts.push({ sql: 'UPDATE animals SET dam_id = ? WHERE id = ?', params: [1 + (i % 12), i] });
  for (const i of [9, 18, 27, 36]) stmts.push({ sql: "INSERT INTO sales (animal_id, date, price) VALUES (?, '2024-05-01', ?)", params: [i, 1500 + i] });
  await hostSql(host, 'db_batch', { stmts });
  for (const [w, h] of [[1360, 860], [1024, 680]]) {
    await page.setViewportSize({ width: w, height: h });
    for (const theme of ['light', 'dark']) {
      await page.evaluate((th) => (document.documentElement.dataset.theme = th), theme);
      for (const key of ['animals', 'zones', 'buy', 'ewes']) {
        if (w === 1024 && theme === 'dark' && key === 'buy') continue;
        await openPage(page, lang, key);
        await page.waitForTimeout(400);
        await page.screenshot({ path: `${out}/${lang}-${key}-${w}-${theme}.png` });
      }
    }
  }
  // Dialogs.
  await page.setViewportSize({ width: 1360, height: 860 });
  await page.evaluate(() => (document.documentElement.dataset.theme = 'light'));
  await openPage(page, lang, 'animals');
  await page.locator('.page-head .btn.primary').click();
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${out}/${lang}-animalform.png` });
  await page.keyboard.press('Escape');
  await openPage(page, lang, 'zones');
  await page.locator('.zone-card .btn.small.primary').first().click();
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${out}/${lang}-move.png` });
  await page.keyboard.press('Escape');
  await openPage(page, lang, 'buy');
  await page.locator('.lamb-box input[type=checkbox]').check();
  await page.locator('.lamb-box .btn.small').click();
  await page.screenshot({ path: `${out}/${lang}-buylambs.png`, fullPage: true });
  await openPage(page, lang, 'ewes');
  await page.locator('table.ranking').waitFor();
  await page.evaluate(() => (window.print = () => {}));
  await page.emulateMedia({ media: 'print' });
  await page.screenshot({ path: `${out}/${lang}-ewes-print.png`, fullPage: true });
  await page.emulateMedia({ media: 'screen' });
  await app.stop();
}
await browser.stop();
