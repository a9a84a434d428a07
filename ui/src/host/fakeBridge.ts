// Test support: a fake invoke bridge that records each request and answers
// with a queued reply, exercising the real invoke module over a stubbed fetch.
import { vi } from 'vitest';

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
}

export const BRIDGE = { base: 'http://bridge.test', key: 'test-key' };

export function installFakeBridge() {
  const sent: SentRequest[] = [];
  const replies: FakeReply[] = [];
  globalThis.__HARVEL_IPC__ = BRIDGE;
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const headers = Object.fromEntries(new Headers(init.headers).entries());
    const raw = headers['content-type'] === 'application/octet-stream';
    const body = raw
      ? new Uint8Array(await new Response(init.body).arrayBuffer())
      : JSON.parse(String(init.body));
    sent.push({ url, headers, body });
    const reply = replies.shift() ?? { body: 'null' };
    return new Response(reply.body, {
      status: reply.status ?? 200,
      headers: { 'content-type': reply.type ?? 'application/json' },
    });
  });
  return {
    sent,
    /** Queues the next replies. */
    reply: (...next: FakeReply[]) => replies.push(...next),
    /** Queues one JSON success. */
    replyJson: (value: unknown) => replies.push({ body: JSON.stringify(value) }),
    /** Queues one failure with the host's error text. */
    replyError: (text: string) => replies.push({ status: 500, body: JSON.stringify(text) }),
  };
}
