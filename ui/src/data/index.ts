// The farm data model: database interface, schema, domain rules and repository.
// The in-memory engine (browserDb over sql.js) is not here: the page never runs
// SQLite itself, and what imports this module must not pull the engine's
// WebAssembly into the build. Tests reach it by its own path.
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
