// Test set-up: sql.js loads its WebAssembly module from node_modules; waits on the
// page end a stuck case, not a slow one.
import { createRequire } from 'node:module';
import { configure } from '@testing-library/react';
import initSqlJs from 'sql.js';
import { setSqlEngineLoader } from './engine/sqlEngine';

const wasmPath = createRequire(import.meta.url).resolve('sql.js/dist/sql-wasm.wasm');
setSqlEngineLoader(() => initSqlJs({ locateFile: () => wasmPath }));

// findBy… and waitFor give up after one second by default: a busy two-core machine can
// take longer than that for a page over sql.js, and a healthy case must still pass there.
configure({ asyncUtilTimeout: 60_000 });
