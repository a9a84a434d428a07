// Sync files through the host: export to a chosen path, pick a file, peek
// into it and import it, keeping the last-sync note of the farm name.
// Every operation fails with the host's error string unchanged; a cancelled
// dialog is no failure and gives null.
import { openFile as openDialog, saveFile as saveDialog } from '../shared/fileDialogs';
import { invoke, type SyncPeek, type SyncSummary } from '../host/invoke';
import { deviceLabel } from './deviceLabel';
import { exportFileName, exportStamp } from './exportName';
import { utcMinute, writeLastSync } from './lastSync';

const filters = [{ name: 'MORVA sync', extensions: ['morvasync'] }];

export const syncFiles = {
  /** Sync files are always available in the desktop program. */
  available(): boolean {
    return true;
  },

  /** The size text of the written file, or null when no path was chosen. */
  async exportFile(farmName: string): Promise<string | null> {
    const stamp = exportStamp(new Date());
    const path = await saveDialog({ defaultPath: exportFileName(farmName, stamp), filters });
    if (!path) return null;
    const size = await invoke('sync_export', { path });
    // Noted as an import is: one readable date both ways, not the file name's stamp.
    writeLastSync(farmName, `↑ ${utcMinute(new Date())}`);
    return size;
  },

  async pickFile(): Promise<string | null> {
    const chosen = await openDialog({ multiple: false, directory: false, filters });
    return typeof chosen === 'string' ? chosen : null;
  },

  peek(path: string): Promise<SyncPeek> {
    return invoke('sync_peek', { path });
  },

  /** Imports into the open farm; with `expectFarm`, the host refuses it when another farm is open. */
  async importFile(path: string, force: boolean, farmName: string, expectFarm?: number): Promise<SyncSummary> {
    const summary = await invoke('sync_import', { path, force, expectFarm });
    writeLastSync(farmName, `↓ ${utcMinute(new Date())} (${deviceLabel(summary.device)})`);
    return summary;
  },
};

export type SyncFiles = typeof syncFiles;
