// The farm data model: database interface, schema, domain rules and repository.
export * from './farmDb';
export * from './browserDb';
export * from './sqlEngine';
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
