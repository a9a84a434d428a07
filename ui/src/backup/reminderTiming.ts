// When the external-folder reminder may ask again: it keeps the time it was
// last closed, per installation, and waits a week from then.
export const REMIND_KEY = 'farm.extRemind';
export const REMIND_EVERY_MS = 604_800_000;
export const REMIND_DELAY_MS = 4_000;

/** The stored close time; absent or unreadable counts as never (0). */
export function lastClosed(stored: string | null): number {
  const n = Number(stored ?? 0);
  return Number.isFinite(n) ? n : 0;
}

/** True when a week or more has passed since the reminder was last closed. */
export function reminderDue(stored: string | null, now: number): boolean {
  return now - lastClosed(stored) >= REMIND_EVERY_MS;
}

/** True when no external folder is set. */
export function needsExternal(externalDir: string | null | undefined): boolean {
  return !externalDir;
}

export function readRemind(): string | null {
  try {
    return localStorage.getItem(REMIND_KEY);
  } catch {
    return null;
  }
}

export function storeRemind(now: number): void {
  try {
    localStorage.setItem(REMIND_KEY, String(now));
  } catch {
    // Without storage the reminder asks again at the next start.
  }
}
