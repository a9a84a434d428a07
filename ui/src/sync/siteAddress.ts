// The site's base address: the user's entry under `harvel.site`, else the
// build's default (VITE_HARVEL_SITE, empty unless the build sets it).
const KEY = 'harvel.site';

/** Trimmed of blanks and of every trailing "/". */
function trimmed(text: string): string {
  return text.trim().replace(/\/+$/, '');
}

export const defaultSite = trimmed(import.meta.env.VITE_HARVEL_SITE ?? '');

/** The typed text as an address: a scheme is added when it has none. */
export function normaliseSite(text: string): string {
  const value = trimmed(text);
  if (!value || /^https?:\/\//.test(value)) return value;
  return /^(\d+\.|localhost)/.test(value) ? `http://${value}` : `https://${value}`;
}

export function siteUrl(): string {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(KEY);
  } catch {
    // a blocked storage leaves the default
  }
  return trimmed(stored || defaultSite);
}

/** Stores the typed address; the default and an empty text remove the entry. */
export function setSiteUrl(text: string): void {
  const value = normaliseSite(text);
  try {
    if (value && value !== defaultSite) localStorage.setItem(KEY, value);
    else localStorage.removeItem(KEY);
  } catch {
    // nothing to keep it in
  }
}
