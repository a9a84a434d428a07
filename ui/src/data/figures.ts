// The farm's figures as one operation family: each screen's figures are in a
// file of their own (dashboard, overview, ewe ranking); the audit log is here.
import { dashboard } from './dashboard';
import { ewePerformance } from './ewePerformance';
import { overview } from './overview';
import type { Repo } from './repoCore';

export type { AllTime, Dashboard, DueTreatment } from './dashboard';
export type { EweRow } from './ewePerformance';
export type { Overview } from './overview';

export function auditLog(repo: Repo, limit: number = 300) {
  return repo.db.select('SELECT * FROM audit_log ORDER BY id DESC LIMIT ?', [limit]);
}

export const figureOps = { dashboard, overview, ewePerformance, auditLog };
