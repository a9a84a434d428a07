// Downloads packages from the npm registry into a folder, named as `npm pack` names
// them, for a machine whose Node came without npm (Debian's nodejs). Each file is
// checked against the sha512 the registry lists for it before it is kept.
// Usage: node scripts/registry-fetch.mjs <folder> <name@version>...
import { createHash } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const registry = (process.env.npm_config_registry || 'https://registry.npmjs.org/').replace(/\/*$/, '/');
const [folder, ...specs] = process.argv.slice(2);

async function get(url) {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`${url}: HTTP ${res.status}`);
  return res;
}

try {
  if (typeof fetch !== 'function') throw new Error(`Node ${process.versions.node} has no fetch`);
  for (const spec of specs) {
    const at = spec.lastIndexOf('@');
    const [name, version] = [spec.slice(0, at), spec.slice(at + 1)];
    const { dist } = await (await get(`${registry}${name}/${version}`)).json();
    const [algorithm, digest] = String(dist?.integrity ?? '').split(/-(.*)/s);
    if (algorithm !== 'sha512') throw new Error(`${spec}: the registry lists no sha512 for it`);
    const bytes = Buffer.from(await (await get(dist.tarball)).arrayBuffer());
    if (createHash('sha512').update(bytes).digest('base64') !== digest) throw new Error(`${spec}: the download does not match its sha512`);
    writeFileSync(join(folder, `${name}-${version}.tgz`), bytes);
  }
} catch (error) {
  process.stderr.write(`could not download ${specs.join(' ')} from ${registry}: ${error.message}\n`);
  process.exit(1);
}
