// The front end's import against the shared merge corpus: every case gives
// the expected summary and farm, leaves the farm sound, and a refused import
// changes nothing.
import { describe, expect, it } from 'vitest';
import { browserDb } from '../engine/browserDb';
import { canonicalDump, corpusCases, farmSchemaSql } from './syncCorpus';
import { auditDetails, importJson } from './syncMerge';

describe('the merge corpus on the front end', () => {
  it.each(corpusCases().map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const db = await browserDb();
    db.raw.exec(farmSchemaSql);
    db.raw.exec(c.localSql);
    const before = await canonicalDump(db);
    let summary: unknown;
    try {
      summary = importJson(db.raw, c.document, c.force);
    } catch (error) {
      summary = { error: (error as Error).message };
    }
    expect(summary).toEqual(c.expectedSummary);
    const refused = 'error' in (summary as object);
    const farm = await canonicalDump(db, !refused);
    if (refused) expect(farm).toEqual(before);
    else {
      const [audit] = await db.select('SELECT action, entity, entity_id, details FROM audit_log ORDER BY rowid DESC LIMIT 1');
      expect(audit).toEqual({ action: 'sync', entity: 'farm', entity_id: null, details: auditDetails(summary as never) });
    }
    expect(farm).toEqual(c.expectedFarm);
    expect(await db.select('PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
    expect(await db.select('PRAGMA foreign_key_check')).toEqual([]);
    expect(await db.select('SELECT * FROM sync_lock')).toEqual([]);
  });
});
