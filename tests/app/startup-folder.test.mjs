// A data folder that cannot be created or written is refused before any page
// exists: the window names the folder in the interface language last used
// (else in both languages), with the system's reason under it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { refusedStart } from './refusal.mjs';
import { appBinary } from './window.mjs';

const bases = [];
const madeReadOnly = [];
after(() => {
  for (const dir of madeReadOnly) chmodSync(dir, 0o755);
  for (const base of bases) rmSync(base, { recursive: true, force: true });
});

/** Fresh per-user folders for one start; gives the home folder and the environment naming them. */
function freshHome() {
  const base = mkdtempSync(join(tmpdir(), 'harvel-refused-'));
  bases.push(base);
  for (const dir of ['home', 'data', 'state', 'cache']) mkdirSync(join(base, dir));
  const home = join(base, 'home');
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(base, 'data'), XDG_STATE_HOME: join(base, 'state'), XDG_CACHE_HOME: join(base, 'cache') };
  return { home, env };
}

// Root writes in any folder whatever its modes: for root the folder is made a
// read-only mount, in a mount namespace of the program's own that ends with it;
// where root may not mount, those cases are skipped.
const root = process.getuid() === 0;
const noReadOnly = root && spawnSync('unshare', ['--mount', 'true']).status !== 0 ? 'no mount namespace can be made here' : false;
function readOnly(dir) {
  if (root) {
    const mountReadOnly = 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2"';
    return { command: 'unshare', args: ['--mount', 'sh', '-c', mountReadOnly, 'sh', dir, appBinary], code: 30 };
  }
  chmodSync(dir, 0o555);
  madeReadOnly.push(dir);
  return { command: appBinary, args: [], code: 13 };
}

/**
 * The system's text for error `code`, which the window follows in the user's
 * language where the system has a translation (French here): checked by its number.
 */
const systemText = (details, code) => assert.match(details, new RegExp(`^\\S.* \\(os error ${code}\\)$`));

/** The window's sentence for `folder`: in one language, or Arabic then French. */
function sentence(lang, folder) {
  const inLang = (l) => (l === 'ar' ? '\u200F' : '') + dictionaries[l].sysErr_folderUnwritable.replace('{path}', `\u2066${folder}\u2069`);
  return lang ? inLang(lang) : `${inLang('ar')}\n\n${inLang('fr')}`;
}

test('a plain file in the way of the data folder: named in both languages, none being known', async () => {
  const { env } = freshHome();
  const dataDir = join(env.XDG_DATA_HOME, 'app.harvel.farm');
  writeFileSync(dataDir, 'not a folder');
  assert.deepEqual(await refusedStart({ env }), { says: sentence(null, dataDir), details: 'File exists (os error 17)' });
});

for (const lang of ['ar', 'fr']) {
  test(`a data folder that cannot be written: named in the language last used (${lang})`, { skip: noReadOnly }, async () => {
    const { env } = freshHome();
    const dataDir = join(env.XDG_DATA_HOME, 'app.harvel.farm');
    mkdirSync(join(dataDir, 'backups'), { recursive: true });
    writeFileSync(join(dataDir, 'ui-lang'), `${lang}\n`);
    const { command, args, code } = readOnly(dataDir);
    const { says, details } = await refusedStart({ env, command, args });
    assert.equal(says, sentence(lang, dataDir));
    systemText(details, code);
  });
}

test('a home folder that cannot be written: the data folder under it is named', { skip: noReadOnly }, async () => {
  const { home, env } = freshHome();
  delete env.XDG_DATA_HOME;
  const { command, args, code } = readOnly(home);
  const { says, details } = await refusedStart({ env, command, args });
  assert.equal(says, sentence(null, join(home, '.local', 'share', 'app.harvel.farm')));
  systemText(details, code);
});
