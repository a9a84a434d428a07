// The proposed name of an exported sync file and its time stamp.

const pad = (n: number): string => String(n).padStart(2, '0');

/** Local time as YYYYMMDD-HHMM. */
export function exportStamp(now: Date): string {
  return (
    `${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}` +
    `-${pad(now.getHours())}${pad(now.getMinutes())}`
  );
}

/** Local time as "YYYY-MM-DD HH:MM", the form of a document's `exportedAt`. */
export function localMinute(now: Date): string {
  return `${String(now.getFullYear()).padStart(4, '0')}-${pad(now.getMonth() + 1)}-${pad(now.getDate())} ${pad(now.getHours())}:${pad(now.getMinutes())}`;
}

/**
 * The farm name ("ferme" when empty) with every run of characters other than
 * letters, digits, "_" and "-" turned into one "-", cut to 30 characters,
 * then "-pc-", the stamp and ".morvasync".
 */
export function exportFileName(farmName: string, stamp: string): string {
  const base = (farmName || 'ferme').replace(/[^\p{L}\p{Nd}_-]+/gu, '-');
  return `${Array.from(base).slice(0, 30).join('')}-pc-${stamp}.morvasync`;
}
