// Signs the installed fonts cannot draw show as empty boxes. The full-width
// plus (U+FF0B) is one: shown texts use the plain plus instead.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

const src = fileURLToPath(new URL('../..', import.meta.url));
const missing = ['\uFF0B'];

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

it('no shown text holds a sign without a glyph in the installed fonts', () => {
  const files = sources(src);
  expect(files.length).toBeGreaterThan(50);
  const found = files.flatMap((path) => {
    const text = readFileSync(path, 'utf8');
    return missing.filter((sign) => text.includes(sign)).map((sign) => `${path}: U+${sign.codePointAt(0)?.toString(16)}`);
  });
  expect(found).toEqual([]);
});
