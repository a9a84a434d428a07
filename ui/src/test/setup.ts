// Test set-up: sql.js loads its WebAssembly module from node_modules.
import { createRequire } from 'node:module';
import initSqlJs from 'sql.js';
import { setSqlEngineLoader } from '../data/sqlEngine';

const wasmPath = createRequire(import.meta.url).resolve('sql.js/dist/sql-wasm.wasm');
setSqlEngineLoader(() => initSqlJs({ locateFile: () => wasmPath }));
