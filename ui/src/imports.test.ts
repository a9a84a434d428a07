// Imports flow one way: shell → pages → features → shared widgets and hooks →
// data → host. Reads the import lines of every source file under ui/src (tests
// and test support aside) and refuses the directions that would turn back.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const root = dirname(fileURLToPath(import.meta.url));

/** The files of app/ that make up the shell: the gates, the layout and the page table. */
const shellFiles = ['main.tsx', 'app/App.tsx', 'app/AppShell.tsx', 'app/MainLayout.tsx', 'app/Sidebar.tsx', 'app/SetupForm.tsx', 'app/pages.ts'];
const features = ['farms', 'sync', 'backup'];
const uiPackages = ['react', 'react-dom', 'recharts'];

type Layer = { kind: 'shell' | 'shared' | 'data' | 'host' | 'test' } | { kind: 'feature' | 'page'; name: string };

/** The layer of a file or an import target, by its path under ui/src (no extension needed). */
function layerOf(path: string): Layer {
  const bare = path.replace(/\.(tsx?|css)$/, '');
  if (shellFiles.some((f) => f.replace(/\.tsx?$/, '') === bare)) return { kind: 'shell' };
  const [top = '', second = '', third] = bare.split('/');
  if (top === 'app' && second === 'pages' && third !== undefined) return { kind: 'page', name: third };
  if (top === 'app') return { kind: 'shared' };
  if (features.includes(top)) return { kind: 'feature', name: top };
  if (top === 'data' || top === 'host' || top === 'test') return { kind: top };
  return { kind: 'shell' };
}

const describeLayer = (l: Layer) => ('name' in l ? `${l.kind} ${l.name}` : l.kind);

/** Why `from` may not import `target` (a path under ui/src, or a package name), or null when it may. */
export function refusal(from: string, target: string, isPackage: boolean): string | null {
  const source = layerOf(from);
  if (isPackage) {
    const ui = uiPackages.some((p) => target === p || target.startsWith(`${p}/`));
    return ui && (source.kind === 'data' || source.kind === 'host') ? `${source.kind} imports ${target}` : null;
  }
  const to = layerOf(target);
  const refused = `${describeLayer(source)} imports ${describeLayer(to)}`;
  if (to.kind === 'test') return refused;
  switch (source.kind) {
    case 'host':
      return to.kind === 'host' ? null : refused;
    case 'data':
      return to.kind === 'data' || to.kind === 'host' ? null : refused;
    case 'shared':
      return ['shared', 'data', 'host'].includes(to.kind) ? null : refused;
    case 'feature':
      if (to.kind === 'feature') return to.name === source.name ? null : refused;
      return ['shared', 'data', 'host'].includes(to.kind) ? null : refused;
    case 'page':
      if (to.kind === 'page') return to.name === source.name ? null : refused;
      return ['feature', 'shared', 'data', 'host'].includes(to.kind) ? null : refused;
    default:
      return null;
  }
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'test' && dir === root ? [] : sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const specifier = /(?:\bimport|\bexport)\s[^'";]*?\bfrom\s*['"]([^'"]+)['"]|\bimport\s*\(?\s*['"]([^'"]+)['"]/g;

/** Every import of `file` as [target under ui/src or package name, is a package]. */
function importsOf(file: string): [string, boolean][] {
  const text = readFileSync(file, 'utf8').replace(/^\s*\/\/.*$/gm, '');
  return [...text.matchAll(specifier)].map((m) => {
    const spec = (m[1] ?? m[2])!;
    if (!spec.startsWith('.')) return [spec, true];
    return [relative(root, join(dirname(file), spec)).split('\\').join('/'), false];
  });
}

describe('import directions', () => {
  it.each([
    ['data/feed.ts', 'react', true, 'data imports react'],
    ['host/invoke.ts', 'react-dom/client', true, 'host imports react-dom/client'],
    ['data/hostDb.ts', 'host/invoke', false, null],
    ['data/feed.ts', 'app/i18n/translator', false, 'data imports shared'],
    ['host/transport.ts', 'data/farmDb', false, 'host imports data'],
    ['host/dialog.ts', 'app/i18n/translator', false, 'host imports shared'],
    ['farms/FarmPicker.tsx', 'sync/syncFiles', false, 'feature farms imports feature sync'],
    ['farms/FarmPicker.tsx', 'app/widgets/FarmLogo', false, null],
    ['sync/syncFiles.ts', 'app/AppShell', false, 'feature sync imports shell'],
    ['backup/BackupCard.tsx', 'app/pages/SettingsPage', false, 'feature backup imports page SettingsPage'],
    ['app/pages/SettingsPage.tsx', 'backup/BackupCard', false, null],
    ['app/pages/SalesPage/SalesPage.tsx', 'app/pages/SalesPage/SaleForm', false, null],
    ['app/pages/SalesPage/SalesPage.tsx', 'app/pages/FeedPage', false, 'page SalesPage imports page FeedPage'],
    ['app/pages/FeedPage.tsx', 'app/pages', false, 'page FeedPage imports shell'],
    ['app/widgets/Modal.tsx', 'farms/farmRegistry', false, 'shared imports feature farms'],
    ['app/useLoad.ts', 'app/MainLayout', false, 'shared imports shell'],
    ['app/AppShell.tsx', 'farms/FarmPicker', false, null],
    ['app/AppShell.tsx', 'test/farm', false, 'shell imports test'],
  ])('%s → %s', (from, target, isPackage, why) => {
    expect(refusal(from, target, isPackage)).toBe(why);
  });

  it('holds for every source file', () => {
    const files = sourceFiles(root);
    expect(files.length).toBeGreaterThan(20);
    const refused = files.flatMap((file) => {
      const from = relative(root, file).split('\\').join('/');
      return importsOf(file).flatMap(([target, isPackage]) => {
        const why = refusal(from, target, isPackage);
        return why ? [`${from} → ${target}: ${why}`] : [];
      });
    });
    expect(refused).toEqual([]);
  });
});
