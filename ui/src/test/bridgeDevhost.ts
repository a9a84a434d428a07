// For a describe block of parity tests: a real devhost started before its
// tests, answering the front end's bridge (invoke), and stopped after them.
import { afterAll, beforeAll } from 'vitest';
import { startDevhost, type Devhost } from './devhost';

export function bridgeToDevhost(binary: string): void {
  let devhost: Devhost | undefined;
  beforeAll(async () => {
    devhost = await startDevhost(binary);
    globalThis.__HARVEL_IPC__ = { base: devhost.base, key: devhost.key };
  });
  afterAll(async () => {
    globalThis.__HARVEL_IPC__ = undefined;
    await devhost?.stop();
  });
}
