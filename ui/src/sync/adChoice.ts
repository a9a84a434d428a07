// Which of the site's ads to show: none closed today (UTC), one at random.
// Ad images and links are used only when they are http(s) addresses.
import type { Ad } from './siteApi';

const HIDDEN_KEY = 'harvel.adHidden';

/** The UTC date as year-month-day. */
export function utcDay(now: Date): string {
  return now.toISOString().slice(0, 10);
}

/** An ad's id as the key of the hidden-ads object. */
export function adKey(id: unknown): string {
  return typeof id === 'string' ? id : JSON.stringify(id) ?? String(id);
}

/** The hidden-ads object; empty when missing or unreadable. */
export function readHidden(): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(HIDDEN_KEY) ?? '{}');
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** Marks the ad closed for the rest of the UTC day. */
export function hideAd(id: unknown, now: Date): void {
  const hidden = readHidden();
  hidden[adKey(id)] = utcDay(now);
  try {
    localStorage.setItem(HIDDEN_KEY, JSON.stringify(hidden));
  } catch {
    // the banner still hides until the next mount
  }
}

/** True when the ad has something to show: a picture, a text, or a button that leads somewhere. */
export function displayable(ad: Ad): boolean {
  return httpUrl(ad.image) !== null || adText(ad.text) !== '' || (httpUrl(ad.link) !== null && adText(ad.btn) !== '');
}

/** One of the ads not closed today that have something to show, each with the same chance; null when none is left. */
export function chooseAd(ads: readonly Ad[], now: Date, random: () => number = Math.random): Ad | null {
  const hidden = readHidden();
  const today = utcDay(now);
  const open = ads.filter(
    (ad) => ad !== null && typeof ad === 'object' && hidden[adKey(ad.id)] !== today && displayable(ad),
  );
  if (!open.length) return null;
  return open[Math.min(open.length - 1, Math.floor(random() * open.length))] ?? null;
}

/** The address when it is an absolute http(s) one, else null. */
export function httpUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  try {
    const url = new URL(value.trim());
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

/** The ad's optional text fields as plain text; empty when missing. */
export function adText(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}
