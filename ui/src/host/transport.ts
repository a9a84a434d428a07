// The transport under `invoke`: hands a command to the host's invoke bridge and
// gives back its JSON value or raw bytes; a failure rejects with the host's error
// text. The host puts the bridge's address and run key into the page before any
// script runs. Only invoke.ts loads this file, on first use.
import { bytesAsArrays } from './commands';
import { HostFailure, readParts } from './hostFailure';

export type InvokeArgs = object | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

interface BridgeSettings {
  base: string;
  key: string;
}

declare global {
  var __HARVEL_IPC__: BridgeSettings | undefined;
}

function bridge(): BridgeSettings {
  const settings = globalThis.__HARVEL_IPC__;
  if (!settings) throw new Error('the host bridge is not available');
  return settings;
}

function isBytes(args: InvokeArgs): args is Uint8Array | ArrayBuffer {
  return args instanceof Uint8Array || args instanceof ArrayBuffer;
}

/** Runs `command` on the host. Resolves with the parsed JSON reply, or a Uint8Array for raw bytes. */
export async function send(command: string, args: InvokeArgs = {}, options: InvokeOptions = {}): Promise<unknown> {
  const { base, key } = bridge();
  const raw = isBytes(args);
  const headers: Record<string, string> = {
    ...options.headers,
    'content-type': raw ? 'application/octet-stream' : 'application/json',
    'x-harvel-key': key,
  };
  const body: BodyInit = raw ? (args as BodyInit) : JSON.stringify(args, bytesAsArrays);
  const response = await fetch(`${base}/ipc/${encodeURIComponent(command)}`, {
    method: 'POST',
    headers,
    body,
  });
  const type = response.headers.get('content-type') ?? '';
  if (!response.ok) {
    // The error value is always the host's text.
    const text = await response.text();
    let error: unknown = text;
    try {
      error = JSON.parse(text);
    } catch {
      // a refusal without a JSON body keeps its raw text
    }
    if (typeof error !== 'string') throw text;
    // Told in parts as well: the sentence stays the message.
    const parts = readParts(response.headers.get('x-error-parts'));
    throw parts ? new HostFailure(error, parts) : error;
  }
  if (type.startsWith('application/octet-stream')) {
    return new Uint8Array(await response.arrayBuffer());
  }
  return (await response.json()) as unknown;
}
