// The replies of the host's sync commands.
export type { SyncPeek, SyncSummary } from '../host/invoke';
