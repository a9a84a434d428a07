// The front end's one door to the backup commands and the folder dialog.
// Errors pass on unchanged (the host's text).
import { openFile as open } from '../shared/fileDialogs';
import { invoke, type AppPaths, type BackupEntry } from '../host/invoke';

export type { AppPaths, BackupEntry };

const EXTERNAL_FAILED = ' (external failed: ';

/**
 * The host's reason when `backup_now` made the backup in the data folder but
 * not its copy in the external folder; null when the copy went well or none
 * was asked for.
 */
export function externalFailure(message: string): string | null {
  const at = message.indexOf(EXTERNAL_FAILED);
  if (at < 0 || !message.endsWith(')')) return null;
  return message.slice(at + EXTERNAL_FAILED.length, -1);
}

export const backupService = {
  /** True inside the program, where the host's bridge is there. */
  available(): boolean {
    return globalThis.__HARVEL_IPC__ !== undefined;
  },
  backupNow(): Promise<string> {
    return invoke('backup_now');
  },
  list(): Promise<BackupEntry[]> {
    return invoke('list_backups');
  },
  /** With `expectFarm`, the host refuses the restore when another farm is open. */
  restore(path: string, expectFarm?: number): Promise<string> {
    return invoke('restore_backup', { path, expectFarm });
  },
  paths(): Promise<AppPaths> {
    return invoke('get_paths');
  },
  async setExternal(dir: string | null): Promise<void> {
    await invoke('set_external_dir', { dir });
  },
  /** The chosen folder, or null when the dialog is cancelled. */
  async pickFolder(): Promise<string | null> {
    const chosen = await open({ directory: true, multiple: false });
    return typeof chosen === 'string' ? chosen : null;
  },
};

export type BackupService = typeof backupService;
