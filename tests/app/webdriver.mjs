// A minimal W3C WebDriver client over fetch, enough to drive WebKitWebDriver.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { eventually, STUCK_MS } from '../settle.mjs';

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Starts WebKitWebDriver on a free port; resolves once it answers /status. */
export async function startDriver() {
  const port = await freePort();
  const child = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  // The driver ends the program it started when it stops itself.
  process.on('exit', () => child.kill('SIGTERM'));
  const base = `http://127.0.0.1:${port}`;
  await eventually(async () => {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    const res = await fetch(`${base}/status`);
    if (!res.ok) throw new Error(`WebKitWebDriver answers /status with ${res.status}`);
  });
  return {
    base,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
      }),
  };
}

async function call(base, method, path, body) {
  const res = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

/** A session on the program `binary` started with `args`. */
export async function newSession(driverBase, binary, args) {
  const value = await call(driverBase, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary, args },
        timeouts: { script: STUCK_MS, pageLoad: STUCK_MS },
      },
    },
  });
  const path = `/session/${value.sessionId}`;
  return {
    capabilities: value.capabilities,
    get: (p) => call(driverBase, 'GET', `${path}${p}`),
    post: (p, body = {}) => call(driverBase, 'POST', `${path}${p}`, body),
    /** Runs an async function body; `arguments[arguments.length - 1]` is the callback. */
    executeAsync: (script, args = []) => call(driverBase, 'POST', `${path}/execute/async`, { script, args }),
    execute: (script, args = []) => call(driverBase, 'POST', `${path}/execute/sync`, { script, args }),
    end: () => call(driverBase, 'DELETE', path),
  };
}
