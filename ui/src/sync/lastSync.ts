// The per-installation note of each farm name's last file sync.

const key = (farmName: string): string => `farm.lastSync.${farmName}`;

export function readLastSync(farmName: string): string | null {
  try {
    return localStorage.getItem(key(farmName));
  } catch {
    return null;
  }
}

export function writeLastSync(farmName: string, stamp: string): void {
  try {
    localStorage.setItem(key(farmName), stamp);
  } catch {
    // A full or blocked storage only loses the note.
  }
}

/** The current time in UTC as "YYYY-MM-DD HH:MM". */
export function utcMinute(now: Date): string {
  return now.toISOString().slice(0, 16).replace('T', ' ');
}
