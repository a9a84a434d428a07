// The site sync of a farm against the site's stand-in, beside the host's own
// export and import of the same farm (the ratio the site sync is held to: at
// most two), a routine sync with a few rows edited on each side beside the
// host's export alone (at most three), with the bench process's peak memory.
import { gunzipSync, gzipSync } from 'node:zlib';
import { startSite } from '../../tests/site/server.mjs';
import { browserDb } from '../../ui/src/test/engine/browserDb';
import { invoke } from '../../ui/src/host/invoke';
import { saveAccount } from '../../ui/src/sync/account';
import { setSiteUrl } from '../../ui/src/sync/siteAddress';
import { siteSync } from '../../ui/src/sync/siteSync';
import { MemoryStorage } from '../../ui/src/test/memoryStorage';

/** Edits 20 animals (from the `from`th) as a farmer would: their mtime moves with the change. */
const EDIT = 'UPDATE animals SET notes = ? WHERE id IN (SELECT id FROM animals ORDER BY id LIMIT 20 OFFSET ?)';

/** The same edit on the site's copy, as another device's sync would leave it there. */
async function editSiteCopy(farm: { data: Buffer | null }, from: number): Promise<void> {
  const db = await browserDb(gunzipSync(farm.data!));
  await db.execute(EDIT, ['edited on the site', from]);
  farm.data = gzipSync(db.exportBytes());
}

/**
 * Runs `run` with each request it makes timed, from the call to the reply read,
 * summed by what it asks for (the host command, or the site's path without ids).
 * The bench's fetch answers once the whole reply is in, so the reply goes on
 * as it is: reading it into another Response here would time Node twice over.
 */
async function byRequest<T>(run: () => Promise<T>): Promise<[Map<string, number>, T]> {
  const spent = new Map<string, number>();
  const plain = globalThis.fetch;
  globalThis.fetch = (async (input: string | URL | Request, init?: RequestInit) => {
    const url = new URL(String(input instanceof Request ? input.url : input));
    const what = `${init?.method ?? 'GET'} ${url.pathname.replace(/\/[0-9a-f-]{6,}|\/\d+/g, '/…')}`;
    const started = performance.now();
    const reply = await plain(input, init);
    spent.set(what, (spent.get(what) ?? 0) + performance.now() - started);
    return reply;
  }) as typeof fetch;
  try {
    return [spent, await run()];
  } finally {
    globalThis.fetch = plain;
  }
}

async function timed<T>(run: () => Promise<T>): Promise<[number, T]> {
  const started = performance.now();
  const value = await run();
  return [performance.now() - started, value];
}

/** Times the host's export and import and two site syncs of the farm the devhost has open. */
export async function measureSiteSync(): Promise<void> {
  const site = await startSite();
  try {
    globalThis.localStorage ??= new MemoryStorage() as unknown as Storage;
    setSiteUrl(site.base);
    const phone = '0600000000';
    await saveAccount({ token: site.addAccount({ phone, password: 'bench1' }), name: 'Bench', phone });
    const id = site.addFarm(phone, 'Bench');

    const [exportMs, bytes] = await timed(() => invoke('sync_export_bytes'));
    const [importMs] = await timed(() => invoke('sync_import_bytes', bytes));
    const host = exportMs + importMs;
    const [firstMs] = await timed(() => siteSync(id));
    const [againMs] = await timed(() => siteSync(id));
    const stored = site.farm(id)?.data?.length ?? 0;
    await invoke('db_execute', { sql: EDIT, params: ['edited here', 0] });
    await editSiteCopy(site.farm(id)!, 100);
    const [routineMs, [spent, routine]] = await timed(() => byRequest(() => siteSync(id)));
    const kib = (n: number) => `${(n / 1024).toFixed(0)} KiB`;
    console.log(`  site sync (sync file ${kib(bytes.length)}, site copy gzipped ${kib(stored)})`);
    console.log(`    host export ${exportMs.toFixed(0)} ms + import ${importMs.toFixed(0)} ms = ${host.toFixed(0)} ms`);
    console.log(`    site sync onto an empty site farm ${firstMs.toFixed(0)} ms, ratio ${(firstMs / host).toFixed(2)} (goal at most 2)`);
    console.log(`    site sync with the site copy in place ${againMs.toFixed(0)} ms, ratio ${(againMs / host).toFixed(2)} (goal at most 2)`);
    console.log(
      `    routine site sync (20 rows edited on each side: to the site +${routine.toSite.added} ~${routine.toSite.updated}, ` +
        `to the app +${routine.toApp.added} ~${routine.toApp.updated}) ${routineMs.toFixed(0)} ms, ` +
        `÷ host export alone ${(routineMs / exportMs).toFixed(2)} (goal at most 3)`,
    );
    const parts = [...spent].sort((a, b) => b[1] - a[1]).map(([what, ms]) => `${what} ${ms.toFixed(0)} ms`);
    console.log(`    where the routine sync's time goes, by request: ${parts.join(', ')}`);
    // What no request accounts for is the front end's own work: inflating the download, reading the host's reply.
    const inRequests = [...spent.values()].reduce((a, b) => a + b, 0);
    console.log(`    the routine sync outside any request (the front end's own work) ${(routineMs - inRequests).toFixed(0)} ms`);
    // The web view's own figure cannot be read from here; this process holds the same engine and copies.
    console.log(`    peak memory of the bench process ${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MiB`);
  } finally {
    await site.stop();
  }
}
