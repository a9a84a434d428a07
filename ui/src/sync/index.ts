// Sync files in the front end.
export * from './types';
export * from './deviceLabel';
export * from './exportName';
export * from './lastSync';
export * from './gzip';
export * from './syncFiles';
