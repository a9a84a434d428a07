// Loads the sql.js engine once per test process, its WebAssembly module read
// from node_modules: only tests and the benchmarks run it, never the page.
import { createRequire } from 'node:module';
import initSqlJs, { type SqlJsStatic } from 'sql.js';

const wasmPath = createRequire(import.meta.url).resolve('sql.js/dist/sql-wasm.wasm');
let engine: Promise<SqlJsStatic> | null = null;

export function sqlEngine(): Promise<SqlJsStatic> {
  if (!engine) {
    engine = initSqlJs({ locateFile: () => wasmPath });
    // A failed load may be retried by the next caller.
    engine.catch(() => {
      engine = null;
    });
  }
  return engine;
}
