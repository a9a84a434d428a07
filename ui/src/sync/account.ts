// The signed-in account: name and phone under `harvel.account`, the token in
// the credential store (never in local storage). An entry of an earlier
// installation that still holds a token has it moved into the store.
import { tokenStore, type TokenPlace } from './tokenStore';

const KEY = 'harvel.account';

export interface Account {
  token: string;
  name: string;
  phone: string;
}

function readEntry(): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(KEY) ?? 'null');
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function writeEntry(name: string, phone: string): void {
  localStorage.setItem(KEY, JSON.stringify({ name, phone }));
}

const listeners = new Set<() => void>();

/** Calls `listener` after every sign-in and sign-out (a 401 included); gives the unsubscribe. */
export function onAccountChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function changed(): void {
  for (const listener of [...listeners]) listener();
}

const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** The account with its token, or null when the entry or the token is missing. */
export async function loadAccount(): Promise<Account | null> {
  const entry = readEntry();
  if (!entry) return null;
  const name = text(entry.name);
  const phone = text(entry.phone);
  if ('token' in entry) {
    const old = text(entry.token);
    if (old) await tokenStore.set(old);
    writeEntry(name, phone);
  }
  const { token } = await tokenStore.get();
  return token ? { token, name, phone } : null;
}

/** Saves both parts; gives where the token is kept. */
export async function saveAccount(account: Account): Promise<TokenPlace> {
  const place = await tokenStore.set(account.token);
  writeEntry(account.name, account.phone);
  changed();
  return place;
}

/** Removes both parts. The entry goes first, so a failing store still signs out. */
export async function clearAccount(): Promise<void> {
  try {
    localStorage.removeItem(KEY);
    // Signed out from here on: loadAccount finds no entry.
    changed();
  } finally {
    await tokenStore.clear();
  }
}

/** Where the token is kept now. */
export async function tokenPlace(): Promise<TokenPlace> {
  return (await tokenStore.get()).place;
}
