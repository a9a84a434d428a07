// Test support, the one fake host of the front end's tests: a fake invoke
// bridge under the real invoke module (fetch is stubbed). It records each
// request and answers from a command's handler, else the next queued reply,
// else null.
import { vi } from 'vitest';
import type { ArgsOf, HostCommand, ResultOf } from '../host/invoke';

export interface SentRequest {
  url: string;
  headers: Record<string, string>;
  /** Parsed JSON body, or the raw bytes for an octet-stream body. */
  body: unknown;
}

export interface FakeReply {
  status?: number;
  type?: string;
  body: string | Uint8Array<ArrayBuffer>;
  /** Headers besides the content type (a failure's parts). */
  headers?: Record<string, string>;
}

/** Answers one command; a thrown string becomes the host's error text. */
export type FakeHandler<C extends HostCommand> = (args: ArgsOf<C>) => ResultOf<C> | Promise<ResultOf<C>>;

export const BRIDGE = { base: 'http://bridge.test', key: 'test-key' };

const commandOf = (url: string) => decodeURIComponent(url.slice(url.indexOf('/ipc/') + 5));

async function handled(handler: (args: unknown) => unknown, args: unknown): Promise<FakeReply> {
  try {
    const value = await handler(args);
    if (value instanceof Uint8Array) return { type: 'application/octet-stream', body: new Uint8Array(value) };
    return { body: JSON.stringify(value ?? null) };
  } catch (failure) {
    return { status: 500, body: JSON.stringify(typeof failure === 'string' ? failure : String(failure)) };
  }
}

export function installFakeBridge() {
  const sent: SentRequest[] = [];
  const replies: FakeReply[] = [];
  const handlers = new Map<string, (args: unknown) => unknown>();
  globalThis.__HARVEL_IPC__ = BRIDGE;
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const headers = Object.fromEntries(new Headers(init.headers).entries());
    const raw = headers['content-type'] === 'application/octet-stream';
    const body = raw
      ? new Uint8Array(await new Response(init.body).arrayBuffer())
      : JSON.parse(String(init.body));
    sent.push({ url, headers, body });
    const handler = handlers.get(commandOf(url));
    const reply = handler ? await handled(handler, body) : (replies.shift() ?? { body: 'null' });
    return new Response(reply.body, {
      status: reply.status ?? 200,
      headers: { 'content-type': reply.type ?? 'application/json', ...reply.headers },
    });
  });
  return {
    sent,
    /** The names of the commands sent so far, in order. */
    commands: () => sent.map((r) => commandOf(r.url)),
    /** Answers every later call of `command` with `handler`. */
    on<C extends HostCommand>(command: C, handler: FakeHandler<C>) {
      handlers.set(command, handler as (args: unknown) => unknown);
    },
    /** Queues the next replies. */
    reply: (...next: FakeReply[]) => replies.push(...next),
    /** Queues one JSON success. */
    replyJson: (value: unknown) => replies.push({ body: JSON.stringify(value) }),
    /** Queues one failure with the host's error text. */
    replyError: (text: string) => replies.push({ status: 500, body: JSON.stringify(text) }),
  };
}

export type FakeBridge = ReturnType<typeof installFakeBridge>;
