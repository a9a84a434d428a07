// Bundled and run inside the real window's page: each load through the
// repository on hostDb, whose invoke goes out through the window's own
// harvel:// scheme, timed in the page.
import { hostDb } from '../../ui/src/data/hostDb';
import { FarmRepository } from '../../ui/src/data/repository';
import { END, loads } from './loads';

declare global {
  var harvelBench: { time(name: string): Promise<number> } | undefined;
}

const repo = new FarmRepository(hostDb(), { today: () => END });
const byName = new Map(loads);

globalThis.harvelBench = {
  async time(name) {
    const load = byName.get(name);
    if (!load) throw new Error(`no load ${name}`);
    const t = performance.now();
    await load(repo);
    return performance.now() - t;
  },
};
