// The site token in the system's credential store, through the host. Every
// host call of the site account goes through here.
import { invoke } from '../app/host';

/** Where the host keeps the token: the credential store, or its memory until the program ends. */
export type TokenPlace = 'keyring' | 'memory';

export interface StoredToken {
  token: string | null;
  place: TokenPlace;
}

export const tokenStore = {
  get(): Promise<StoredToken> {
    return invoke<StoredToken>('token_get');
  },
  async set(token: string): Promise<TokenPlace> {
    return (await invoke<{ place: TokenPlace }>('token_set', { token })).place;
  },
  async clear(): Promise<void> {
    await invoke<null>('token_clear');
  },
};
