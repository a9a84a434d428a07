// A second copy of the program on the same data folder is refused before any
// page exists: the window says so in the interface language last used (which
// the page keeps in the data folder), else in both languages.
import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { eventually } from '../settle.mjs';
import { refusedStart } from './refusal.mjs';
import { windowActions, windowForFile } from './window.mjs';

const app = await windowForFile();
const dataDir = join(process.env.XDG_DATA_HOME, 'app.harvel.farm');
const langFile = join(dataDir, 'ui-lang');
const storedLang = () => readFileSync(langFile, 'utf8');

const { fr } = dictionaries;
// Arabic paragraphs open with a right-to-left mark: the text starts with a Latin name.
const ar = { sysErr_secondCopy: `\u200F${dictionaries.ar.sysErr_secondCopy}` };

test('the page keeps its language in the data folder as it changes', async () => {
  await eventually(() => assert.equal(storedLang(), 'ar\n'));
  const { click, button } = windowActions(app);
  await click(button('Français'));
  await eventually(() => assert.equal(storedLang(), 'fr\n'));
});

const cases = [
  { what: 'French, as the page left it', prepare: () => {}, says: fr.sysErr_secondCopy },
  { what: 'Arabic', prepare: () => writeFileSync(langFile, 'ar\n'), says: ar.sysErr_secondCopy },
  { what: 'both without a language', prepare: () => rmSync(langFile), says: `${ar.sysErr_secondCopy}\n\n${fr.sysErr_secondCopy}` },
  { what: 'both for an unknown one', prepare: () => writeFileSync(langFile, 'en\n'), says: `${ar.sysErr_secondCopy}\n\n${fr.sysErr_secondCopy}` },
];
for (const { what, prepare, says } of cases) {
  test(`a second copy is refused in ${what}`, async () => {
    prepare();
    assert.deepEqual(await refusedStart(), { says, details: `another copy of Harvel Farm is already using the data folder ${dataDir}` });
  });
}
