// The site token in the system's credential store, through the host. Every
// host call of the site account goes through here.
import { invoke, type TokenPlace } from '../host/invoke';

export type { TokenPlace };

export interface StoredToken {
  token: string | null;
  place: TokenPlace;
}

export const tokenStore = {
  get(): Promise<StoredToken> {
    return invoke('token_get');
  },
  async set(token: string): Promise<TokenPlace> {
    return (await invoke('token_set', { token })).place;
  },
  async clear(): Promise<void> {
    await invoke('token_clear');
  },
};
