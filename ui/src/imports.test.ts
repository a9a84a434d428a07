// Imports flow one way, by folder: app/ (the shell) → app/pages/ → events/ and
// the features → shared/ → data/ → host/. Reads the import lines of every source
// file under ui/src (tests and test support aside) and refuses the directions
// that would turn back; only the page table imports a page. Inside one folder
// the files import one another without a circle (type imports count too).
// Nothing that ships reaches test/ (the sql.js engine, the front end's merge,
// the fake host) nor a package only tests use.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const root = dirname(fileURLToPath(import.meta.url));

const pageTable = 'app/pages';
const features = ['farms', 'sync', 'backup'];
const uiPackages = ['react', 'react-dom', 'recharts'];
const testPackages = ['sql.js', 'vitest', '@testing-library', 'happy-dom', 'playwright-core'];
const isOneOf = (target: string, packages: string[]) => packages.some((p) => target === p || target.startsWith(`${p}/`));

type Layer =
  | { kind: 'shell' | 'shared' | 'events' | 'data' | 'host' | 'test' }
  | { kind: 'feature' | 'page'; name: string };

/** The layer of a file or an import target, by its folder under ui/src (no extension needed). */
function layerOf(path: string): Layer {
  const bare = path.replace(/\.(tsx?|css)$/, '');
  const [top = '', second = '', third] = bare.split('/');
  if (top === 'app' && second === 'pages' && third !== undefined) return { kind: 'page', name: third };
  if (features.includes(top)) return { kind: 'feature', name: top };
  if (top === 'shared' || top === 'events' || top === 'data' || top === 'host' || top === 'test') return { kind: top };
  return { kind: 'shell' };
}

const describeLayer = (l: Layer) => ('name' in l ? `${l.kind} ${l.name}` : l.kind);

/** What each layer may import besides itself; a feature or page only its own folder of its kind. */
const allowed: Record<Layer['kind'], Layer['kind'][]> = {
  host: [],
  data: ['host'],
  shared: ['data', 'host'],
  feature: ['shared', 'data', 'host'],
  events: ['shared', 'data', 'host'],
  page: ['events', 'feature', 'shared', 'data', 'host'],
  shell: ['page', 'events', 'feature', 'shared', 'data', 'host'],
  test: ['shell', 'page', 'events', 'feature', 'shared', 'data', 'host'],
};

/** Why `from` may not import `target` (a path under ui/src, or a package name), or null when it may. */
export function refusal(from: string, target: string, isPackage: boolean): string | null {
  const source = layerOf(from);
  if (isPackage) {
    const ui = isOneOf(target, uiPackages) && (source.kind === 'data' || source.kind === 'host');
    const test = isOneOf(target, testPackages) && source.kind !== 'test';
    return ui || test ? `${describeLayer(source)} imports ${target}` : null;
  }
  const to = layerOf(target);
  const refused = `${describeLayer(source)} imports ${describeLayer(to)}`;
  if (to.kind === 'test' && source.kind !== 'test') return refused;
  if (to.kind === 'page' && source.kind === 'shell') return from.replace(/\.tsx?$/, '') === pageTable ? null : refused;
  if (source.kind === to.kind) {
    return 'name' in source && 'name' in to && source.name !== to.name ? refused : null;
  }
  return allowed[source.kind].includes(to.kind) ? null : refused;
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

/** The source file an import under ui/src names, or null when it names none (a stylesheet, a folder's index aside). */
function fileOf(target: string): string | null {
  for (const path of [target, `${target}.ts`, `${target}.tsx`, `${target}/index.ts`]) {
    if (/\.tsx?$/.test(path) && existsSync(join(root, path))) return path;
  }
  return null;
}

/**
 * The circles of a graph, each as its files sorted, the circles in order: the
 * strongly connected components of more than one file, or of one file that
 * imports itself.
 */
export function circles(edges: ReadonlyMap<string, readonly string[]>): string[][] {
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const found: string[][] = [];
  const visit = (node: string) => {
    index.set(node, index.size);
    low.set(node, index.get(node)!);
    stack.push(node);
    for (const next of edges.get(node) ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node)!, low.get(next)!));
      } else if (stack.includes(next)) {
        low.set(node, Math.min(low.get(node)!, index.get(next)!));
      }
    }
    if (low.get(node) !== index.get(node)) return;
    const part: string[] = [];
    let top: string;
    do {
      top = stack.pop()!;
      part.push(top);
    } while (top !== node);
    if (part.length > 1 || (edges.get(node) ?? []).includes(node)) found.push(part.sort());
  };
  for (const node of [...edges.keys()].sort()) if (!index.has(node)) visit(node);
  return found.sort((a, b) => a[0]!.localeCompare(b[0]!));
}

describe('import circles inside a folder', () => {
  it.each<[string, [string, string[]][], string[][]]>([
    ['none', [['a', ['b']], ['b', ['c']]], []],
    ['two files', [['a', ['b']], ['b', ['a']]], [['a', 'b']]],
    ['three files and one apart', [['a', ['b']], ['b', ['c']], ['c', ['a']], ['d', ['a']]], [['a', 'b', 'c']]],
    ['a file importing itself', [['a', ['a']]], [['a']]],
    ['two circles', [['x', ['y']], ['y', ['x']], ['a', ['b']], ['b', ['a']]], [['a', 'b'], ['x', 'y']]],
  ])('%s', (_name, graph, expected) => {
    expect(circles(new Map(graph))).toEqual(expected);
  });

  it('holds for every folder', () => {
    const edges = new Map<string, string[]>();
    for (const file of sourceFiles(root)) {
      const from = relative(root, file).split('\\').join('/');
      const local = importsOf(file).flatMap(([target, isPackage]) => {
        const to = isPackage ? null : fileOf(target);
        return to && dirname(to) === dirname(from) ? [to] : [];
      });
      edges.set(from, local);
    }
    expect(edges.size).toBeGreaterThan(20);
    expect(circles(edges).map((files) => files.join(' ↔ '))).toEqual([]);
  });
});

describe('import directions', () => {
  it.each([
    ['data/feed.ts', 'react', true, 'data imports react'],
    ['host/invoke.ts', 'react-dom/client', true, 'host imports react-dom/client'],
    ['data/hostDb.ts', 'host/invoke', false, null],
    ['data/feed.ts', 'shared/i18n/translator', false, 'data imports shared'],
    ['host/transport.ts', 'data/farmDb', false, 'host imports data'],
    ['host/dialog.ts', 'shared/i18n/translator', false, 'host imports shared'],
    ['farms/FarmPicker.tsx', 'sync/syncFiles', false, 'feature farms imports feature sync'],
    ['farms/FarmPicker.tsx', 'shared/widgets/FarmLogo', false, null],
    ['sync/syncFiles.ts', 'app/AppShell', false, 'feature sync imports shell'],
    ['backup/BackupCard.tsx', 'app/pages/settings/SettingsPage', false, 'feature backup imports page settings'],
    ['app/pages/settings/SettingsPage.tsx', 'backup/BackupCard', false, null],
    ['app/pages/sales/SalesPage.tsx', 'app/pages/sales/SaleForm', false, null],
    ['app/pages/sales/SalesPage.tsx', 'app/pages/feed/FeedPage', false, 'page sales imports page feed'],
    ['app/pages/feed/FeedPage.tsx', 'app/pages', false, 'page feed imports shell'],
    ['app/pages/dashboard/DashboardPage.tsx', 'events/SaleDialog', false, null],
    ['events/SaleDialog.tsx', 'app/pages/sales/SalesPage', false, 'events imports page sales'],
    ['events/SaleDialog.tsx', 'sync/syncFiles', false, 'events imports feature sync'],
    ['shared/widgets/Modal.tsx', 'farms/farmRegistry', false, 'shared imports feature farms'],
    ['shared/widgets/Modal.tsx', 'events/SaleDialog', false, 'shared imports events'],
    ['shared/useLoad.ts', 'app/MainLayout', false, 'shared imports shell'],
    ['app/AppShell.tsx', 'farms/FarmPicker', false, null],
    ['app/pages.ts', 'app/pages/feed/FeedPage', false, null],
    ['app/MainLayout.tsx', 'app/pages/feed/FeedPage', false, 'shell imports page feed'],
    ['app/AppShell.tsx', 'test/farm', false, 'shell imports test'],
    ['sync/siteSync.ts', 'test/engine/browserDb', false, 'feature sync imports test'],
    ['data/hostDb.ts', 'test/merge/syncMerge', false, 'data imports test'],
    ['host/invoke.ts', 'test/fakeBridge', false, 'host imports test'],
    ['data/index.ts', 'sql.js', true, 'data imports sql.js'],
    ['sync/syncFiles.ts', 'sql.js', true, 'feature sync imports sql.js'],
    ['app/pages/sync/SyncPage.tsx', '@testing-library/react', true, 'page sync imports @testing-library/react'],
    ['shared/useLoad.ts', 'vitest', true, 'shared imports vitest'],
    ['test/engine/browserDb.ts', 'sql.js', true, null],
    ['test/merge/syncMerge.ts', 'data/checks', false, null],
    ['test/siteStage.ts', 'sync/siteAddress', false, null],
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
