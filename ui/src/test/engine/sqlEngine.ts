// Loads the sql.js engine once per page life. The browser build finds the
// WebAssembly module among the bundled assets; tests install a loader that
// reads it from node_modules instead.
import type { SqlJsStatic } from 'sql.js';

export type SqlEngineLoader = () => Promise<SqlJsStatic>;

async function loadBundledEngine(): Promise<SqlJsStatic> {
  const [{ default: initSqlJs }, { default: wasmUrl }] = await Promise.all([
    import('sql.js'),
    import('sql.js/dist/sql-wasm-browser.wasm?url'),
  ]);
  return initSqlJs({ locateFile: () => wasmUrl });
}

let loader: SqlEngineLoader = loadBundledEngine;
let engine: Promise<SqlJsStatic> | null = null;

export function setSqlEngineLoader(next: SqlEngineLoader): void {
  loader = next;
  engine = null;
}

export function sqlEngine(): Promise<SqlJsStatic> {
  if (!engine) {
    engine = loader();
    // A failed load may be retried by the next caller.
    engine.catch(() => {
      engine = null;
    });
  }
  return engine;
}
