// Types of the site's stand-in for the front end's tests.
export interface SiteLogEntry {
  method: string;
  path: string;
  query: Record<string, string>;
  origin: string | null;
  authorization: string | null;
  contentType: string | null;
  cache: string | null;
  meta: string | null;
  backup: string | null;
  bytes: number;
  body: unknown;
}

export interface SiteKnobs {
  noContent?: boolean;
  dropHeader?: 'x-rev' | 'x-parts';
  headers?: Record<string, string>;
  parts?: number;
  conflict?: 'once' | 'always' | number;
  unauthorizedAt?: number;
  errorCode?: { code: string; status?: number; match?: string };
  html502?: string;
  close?: string;
  hold?: { match: string; until: Promise<unknown> };
  silence?: string;
  stall?: string;
  farmList?: unknown;
  redirect?: { match: string; to: string; status?: number };
  html200?: string;
}

export interface SiteFarmRecord {
  id: number;
  account: number;
  name: string;
  rev: number;
  data: Buffer | null;
  meta: unknown;
}

export interface Site {
  base: string;
  knobs: SiteKnobs;
  log: SiteLogEntry[];
  preflights: { path: string; origin: string | null; requestMethod: string | null; requestHeaders: string | null }[];
  addAccount(account: { name?: string; phone: string; password: string; city?: string }): string;
  addFarm(phone: string, name: string, options?: { data?: Buffer | null; rev?: number; stats?: unknown }): number;
  farm(id: number): SiteFarmRecord | undefined;
  setAds(lang: 'ar' | 'fr', ads: unknown[]): void;
  reset(): void;
  /** Ends the requests that `silence` and `stall` left open. */
  hangUp(): void;
  stop(): Promise<void>;
}

export function startSite(options?: { port?: number }): Promise<Site>;
