// Runs the farm benchmark: `node bench/farm/run.mjs [large|stress|all] [seed]`.
// The TypeScript is loaded through Vite's module runner from the front end's
// own tools, so nothing beyond `npm ci` in ui/ is needed.
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { runnerImport } from '../../ui/node_modules/vite/dist/node/index.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const { module } = await runnerImport(path.join(here, 'bench.ts'), {
  root: path.join(here, '../../ui'),
  configFile: false,
  logLevel: 'error',
});
await module.main(process.argv.slice(2));
