// The open farm's context for the setup form and the main layout.
import { createContext, useContext } from 'react';
import type { FarmRepository } from '../data';
import type { FarmSettings } from '../data/rules';
import type { PageKey } from './navigation';
import type { ToastKind } from './toasts';

export interface AppContextValue {
  /** The open farm's id in the farm list: a change bound to this farm sends it to the host. */
  farmId: number;
  repo: FarmRepository;
  settings: FarmSettings;
  toast: (msg: string, kind?: ToastKind) => void;
  /** Called as a change starts; what it gives, called on success, takes away the refusals shown before it. */
  settled?: () => () => void;
  version: number;
  reloadSettings: () => Promise<void>;
  changed: () => void;
  go: (page: PageKey, id?: number) => void;
  back: () => void;
  canBack: boolean;
  switchFarm: () => Promise<void>;
}

export const AppContext = createContext<AppContextValue | null>(null);

/** The context value; only the setup form and the main layout have one. */
export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error('useApp outside the open farm');
  return value;
}
