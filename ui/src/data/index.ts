// The farm data model: database interface, schema, domain rules and repository.
// The page runs no SQLite itself: every statement goes to the host.
export * from './farmDb';
export * from './schema';
export * from './syncLayer';
export * from './migrate';
export * from './dates';
export * from './input';
export * from './domainError';
export * from './rules';
export * from './eweAssessment';
export * from './repository';
export * from './operations';
export * from './batch';
