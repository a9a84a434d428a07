// Starting a farm from a sync file that another farm exported: the picker
// reads the file's farm name, creates the farm, and it opens with the
// other farm's settings and flock. A cancelled dialog changes nothing; a file
// that is not a sync file creates no farm.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { appForFile, createFarm, documentState, hostSql, passSetup, pickerFarms, switchFarm, texts } from './steps.mjs';
import { eventually } from '../settle.mjs';

const t = texts.ar;
const source = 'ضيعة المصدر';
const files = mkdtempSync(join(tmpdir(), 'harvel-sync-'));
after(() => rmSync(files, { recursive: true, force: true }));
const app = await appForFile();
const { page } = app;

const importButton = () => page.getByRole('button', { name: t.importFarm });

test('a farm exports its settings and flock to a sync file', async () => {
  await createFarm(page, 'ar', source);
  await passSetup(page, 'ar', '420');
  await hostSql(app.host, 'db_batch', {
    stmts: [
      ['S1', 'TAG-100', 'F', '2020-02-01'],
      ['S2', 'TAG-200', 'M', '2021-06-01'],
    ].map((row) => ({
      sql: "INSERT INTO animals (code, ear_tag, sex, birth_date, origin, entry_date) VALUES (?, ?, ?, ?, 'initial', '2024-01-01')",
      params: row,
    })),
  });
  const size = await hostSql(app.host, 'sync_export', { path: join(files, 'source.morvasync') });
  assert.match(size, /\d/);
  await switchFarm(page, 'ar');
  await eventually(async () => assert.deepEqual(await pickerFarms(page), [[source, t.farmCounts(2, 1), t.lastOpened]]));
});

test('a cancelled file dialog and a file that is not a sync file leave the picker as it was', async () => {
  const notSync = join(files, 'notes.morvasync');
  writeFileSync(notSync, 'not a sync file');
  for (const [answer, error] of [
    [null, null],
    [notSync, dictionaries.ar.syncErr_NOT_SYNC_FILE],
  ]) {
    await app.host.queueDialogAnswers([answer]);
    const answered = page.waitForResponse((res) => decodeURIComponent(res.url()).endsWith('/ipc/plugin:dialog|open'));
    await importButton().click();
    await answered;
    if (error) await page.locator('.farm-err').waitFor();
    await eventually(async () => assert.equal(await importButton().isEnabled(), true));
    await eventually(async () => assert.equal((await page.locator('.farm-err').allTextContents())[0] ?? null, error));
    await eventually(async () => assert.equal((await hostSql(app.host, 'list_farms', {})).length, 1));
  }
});

test("the new farm made from the file opens with the other farm's name, target and flock", async () => {
  await app.host.queueDialogAnswers([join(files, 'source.morvasync')]);
  await importButton().click();
  const sidebar = page.locator('aside.sidebar');
  await sidebar.waitFor();
  await eventually(async () => assert.equal(await sidebar.locator('.brand-name').textContent(), source));
  await eventually(async () => assert.match(await sidebar.locator('.brand-sub').textContent(), / 420 🐑$/));
  await eventually(async () => assert.deepEqual(await documentState(page), { lang: 'ar', dir: 'rtl', theme: 'light', title: `${source} — Farm` }));
  await eventually(async () => assert.deepEqual(
    (await hostSql(app.host, 'list_farms', {})).map((f) => [f.id, f.name, f.animals, f.ewes, f.current]),
    [
      [1, source, 2, 1, false],
      [2, source, 2, 1, true],
    ],
  ));
  await switchFarm(page, 'ar');
  await eventually(async () => assert.deepEqual((await pickerFarms(page)).map(([, counts, badge]) => [counts, badge]), [
    [t.farmCounts(2, 1), null],
    [t.farmCounts(2, 1), t.lastOpened],
  ]));
});
