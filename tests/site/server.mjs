// The site's stand-in: a small HTTP server on 127.0.0.1 that answers the
// requests of the program's site client with the site's headers and replies.
// Its storage is ours: accounts, bearer tokens, farms with one revision each
// and the stored gzip, ads per language. Tests turn on one fault at a time
// with `knobs` and read every request from `log`.
//
// Invariants:
//  1. A farm's revision is 0 before any upload and grows by one per completed
//     upload; an upload completes only when its last part arrives in order.
//  2. A part of another upload id never mixes in: a new id discards the
//     unfinished upload.
//  3. Every reply, faults included, carries the CORS headers for the page's
//     origin, so the page can read its status and `x-rev`/`x-parts`.
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { pathToFileURL } from 'node:url';

const MAX_BODY = 8 << 20;
const MAX_FARMS = 5;
const ALLOWED_ORIGINS = [/^harvel:\/\/localhost$/, /^http:\/\/127\.0\.0\.1(:\d+)?$/, /^http:\/\/localhost(:\d+)?$/];

/**
 * Knobs, all off by default; set one per test (`site.knobs = {...}`):
 *  - noContent: every data download answers 204
 *  - dropHeader: 'x-rev' | 'x-parts', left out of a data download
 *  - headers: { name: value } put on a data download instead of the true ones
 *  - parts: k, the number of parts a download is cut into (default 1)
 *  - conflict: 'once' | 'always' | n, another device uploads just before part 0 (n: of the next n uploads)
 *  - unauthorizedAt: n, the n-th request carrying a token gets 401 (counted from 1)
 *  - errorCode: { code, status, match }, that error on requests whose "METHOD /path" starts with match
 *  - html502: match, a 502 with an HTML body
 *  - close: match, the connection closed without an answer
 *  - hold: { match, until }, the request (its body read) waits for the promise `until`, then goes on:
 *    a slow line, with the test acting in the middle
 *  - silence: match, the request is read and never answered (the socket stays open)
 *  - stall: match, a data download sends its headers and half its body, then nothing more
 *  - farmList: any JSON value, the reply of GET /farms instead of the true list
 *  - redirect: { match, to, status }, a redirect (307 by default) to `to` and the same path
 *  - html200: match, a 200 carrying a web page (a Wi-Fi login page)
 * Requests go to `log`, in order; CORS preflights to `preflights`.
 */
export async function startSite({ port = 0 } = {}) {
  const state = { accounts: [], farms: [], ads: { ar: [], fr: [] }, uploads: new Map() };
  const site = {
    base: '',
    knobs: {},
    log: [],
    /** CORS preflights, apart from the log of requests. */
    preflights: [],
    state,
    authorised: 0,
    /** Adds an account directly; gives its token. */
    addAccount({ name = 'Test', phone, password, city = '' }) {
      const account = { id: state.accounts.length + 1, name, phone, password, city, tokens: new Set() };
      state.accounts.push(account);
      return issueToken(account);
    },
    /** Adds a farm to the account of `phone`; gives its id. */
    addFarm(phone, name, { data = null, rev = 0, stats } = {}) {
      const account = state.accounts.find((a) => a.phone === phone);
      if (!account) throw new Error(`no account ${phone}`);
      const farm = { id: state.farms.length + 1, account: account.id, name, rev, data, meta: stats ? { name, stats } : null };
      state.farms.push(farm);
      return farm.id;
    },
    farm: (id) => state.farms.find((f) => f.id === id),
    setAds(lang, ads) {
      state.ads[lang] = ads;
    },
    /** Forgets every account, farm, ad, request and knob; ends the requests left unanswered. */
    reset() {
      Object.assign(state, { accounts: [], farms: [], ads: { ar: [], fr: [] }, uploads: new Map() });
      site.knobs = {};
      site.hangUp();
      site.log.length = 0;
      site.preflights.length = 0;
      site.authorised = 0;
    },
    /** Ends the requests that `silence` and `stall` left open. */
    hangUp() {
      for (const res of open) res.destroy();
      open.clear();
    },
    stop: () => {
      site.hangUp();
      return new Promise((resolve) => server.close(resolve));
    },
  };
  /** Replies left unanswered on purpose. */
  const open = new Set();
  site.keepOpen = (res) => {
    open.add(res);
    res.on('close', () => open.delete(res));
  };

  function issueToken(account) {
    const token = randomBytes(16).toString('hex');
    account.tokens.add(token);
    return token;
  }

  const server = createServer((req, res) => {
    handle(site, req, res).catch((error) => {
      console.error('site stand-in:', error);
      if (!res.headersSent) send(res, req, 500, { error: 'SERVER' });
    });
  });
  server.keepAliveTimeout = 1000;
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  site.base = `http://127.0.0.1:${server.address().port}`;
  site.issueToken = issueToken;
  return site;
}

function cors(req) {
  const origin = req.headers.origin;
  if (!origin || !ALLOWED_ORIGINS.some((re) => re.test(origin))) return {};
  return {
    'access-control-allow-origin': origin,
    'access-control-expose-headers': 'x-rev, x-parts',
    vary: 'Origin',
  };
}

function send(res, req, status, body, headers = {}) {
  const text = body === undefined ? '' : JSON.stringify(body);
  res.writeHead(status, {
    ...cors(req),
    ...(body === undefined ? {} : { 'content-type': 'application/json' }),
    'cache-control': 'no-store',
    ...headers,
  });
  res.end(text);
}

async function readBody(req) {
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > MAX_BODY) throw Object.assign(new Error('body too large'), { tooLarge: true });
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

function json(buffer) {
  try {
    return JSON.parse(buffer.toString('utf8'));
  } catch {
    return null;
  }
}

async function handle(site, req, res) {
  const url = new URL(req.url, 'http://stand-in');
  const route = `${req.method} ${url.pathname}`;
  if (req.method === 'OPTIONS') {
    site.preflights.push({
      path: url.pathname,
      origin: req.headers.origin ?? null,
      requestMethod: req.headers['access-control-request-method'] ?? null,
      requestHeaders: req.headers['access-control-request-headers'] ?? null,
    });
    res.writeHead(204, {
      ...cors(req),
      'access-control-allow-methods': 'GET, POST, PUT',
      'access-control-allow-headers': 'authorization, content-type, x-meta, x-backup',
      'access-control-max-age': '600',
    });
    return res.end();
  }
  let body;
  try {
    body = await readBody(req);
  } catch {
    return send(res, req, 413, { error: 'TOO_LARGE' });
  }
  const auth = req.headers.authorization ?? null;
  site.log.push({
    method: req.method,
    path: url.pathname,
    query: Object.fromEntries(url.searchParams),
    origin: req.headers.origin ?? null,
    authorization: auth,
    contentType: req.headers['content-type'] ?? null,
    cache: req.headers['cache-control'] ?? null,
    meta: req.headers['x-meta'] ?? null,
    backup: req.headers['x-backup'] ?? null,
    bytes: body.length,
    body: req.headers['content-type']?.startsWith('application/json') ? json(body) : null,
  });

  const knobs = site.knobs;
  const matches = (prefix) => typeof prefix === 'string' && route.startsWith(prefix);
  if (knobs.hold && matches(knobs.hold.match)) await knobs.hold.until;
  if (matches(knobs.close)) return req.socket.destroy();
  if (matches(knobs.silence)) return site.keepOpen(res);
  if (knobs.redirect && matches(knobs.redirect.match)) {
    res.writeHead(knobs.redirect.status ?? 307, { ...cors(req), location: `${knobs.redirect.to}${req.url}` });
    return res.end();
  }
  if (matches(knobs.html200)) {
    res.writeHead(200, { ...cors(req), 'content-type': 'text/html' });
    return res.end('<!DOCTYPE html><html><body><h1>Wi-Fi</h1><form>Connexion au réseau</form></body></html>');
  }
  if (matches(knobs.html502)) {
    res.writeHead(502, { ...cors(req), 'content-type': 'text/html' });
    return res.end('<html><body><h1>502 Bad Gateway</h1></body></html>');
  }
  if (knobs.errorCode && matches(knobs.errorCode.match ?? '')) {
    return send(res, req, knobs.errorCode.status ?? 400, { error: knobs.errorCode.code });
  }

  if (!url.pathname.startsWith('/api/')) return send(res, req, 404, { error: 'NOT_FOUND' });
  const path = url.pathname.slice(4);
  const state = site.state;

  if (req.method === 'POST' && (path === '/app/login' || path === '/app/signup')) {
    const input = json(body) ?? {};
    let account;
    if (path === '/app/signup') {
      const name = String(input.name ?? '').trim();
      const phone = String(input.phone ?? '').trim();
      if (!name || !/^\d{10}$/.test(phone)) return send(res, req, 400, { error: 'FIELDS' });
      if (String(input.password ?? '').length < 6) return send(res, req, 400, { error: 'PASSWORD' });
      if (state.accounts.some((a) => a.phone === phone)) return send(res, req, 409, { error: 'EXISTS' });
      account = { id: state.accounts.length + 1, name, phone, city: String(input.city ?? ''), password: String(input.password), tokens: new Set() };
      state.accounts.push(account);
    } else {
      account = state.accounts.find((a) => a.phone === String(input.id ?? '').trim() && a.password === input.password);
      if (!account) return send(res, req, 401, { error: 'BAD_LOGIN' });
    }
    return send(res, req, 200, { token: site.issueToken(account), name: account.name, phone: account.phone });
  }

  // Everything else needs the bearer token.
  const token = auth?.startsWith('Bearer ') ? auth.slice(7) : null;
  if (token !== null) site.authorised += 1;
  if (knobs.unauthorizedAt !== undefined && token !== null && site.authorised === knobs.unauthorizedAt) {
    return send(res, req, 401, { error: 'LOGIN' });
  }
  const account = token === null ? undefined : state.accounts.find((a) => a.tokens.has(token));
  if (!account) return send(res, req, 401, { error: 'LOGIN' });
  const own = (id) => state.farms.find((f) => f.id === id && f.account === account.id);

  if (path === '/ads' && req.method === 'GET') {
    return send(res, req, 200, state.ads[url.searchParams.get('lang')] ?? []);
  }
  if (path === '/farms' && req.method === 'GET') {
    if ('farmList' in knobs) return send(res, req, 200, knobs.farmList);
    const list = state.farms
      .filter((f) => f.account === account.id)
      .map((f) => (f.meta ? { id: f.id, name: f.name, stats: f.meta.stats } : { id: f.id, name: f.name }));
    return send(res, req, 200, list);
  }
  if (path === '/farms' && req.method === 'POST') {
    if (state.farms.filter((f) => f.account === account.id).length >= MAX_FARMS) {
      return send(res, req, 400, { error: 'TOO_MANY' });
    }
    const farm = { id: state.farms.length + 1, account: account.id, name: String(json(body)?.name ?? ''), rev: 0, data: null, meta: null };
    state.farms.push(farm);
    return send(res, req, 200, { id: farm.id });
  }

  const data = /^\/farms\/(\d+)\/data$/.exec(path);
  const farm = data ? own(Number(data[1])) : undefined;
  if (data && !farm) return send(res, req, 404, { error: 'NOT_FOUND' });
  if (farm && req.method === 'GET') return download(site, req, res, farm, url);
  if (farm && req.method === 'PUT') return upload(site, req, res, farm, url, body);
  return send(res, req, 404, { error: 'NOT_FOUND' });
}

function download(site, req, res, farm, url) {
  const knobs = site.knobs;
  if (knobs.noContent || !farm.data) return send(res, req, 204, undefined, { 'x-rev': String(farm.rev) });
  const count = Math.max(1, knobs.parts ?? 1);
  const size = Math.ceil(farm.data.length / count);
  const part = Number(url.searchParams.get('part'));
  if (!Number.isInteger(part) || part < 0 || part >= count) return send(res, req, 400, { error: 'BAD_PART' });
  const headers = { 'content-type': 'application/octet-stream', 'x-rev': String(farm.rev), 'x-parts': String(count) };
  if (knobs.dropHeader) delete headers[knobs.dropHeader];
  Object.assign(headers, knobs.headers ?? {});
  res.writeHead(200, { ...cors(req), 'cache-control': 'no-store', ...headers });
  const body = farm.data.subarray(part * size, (part + 1) * size);
  if (typeof knobs.stall === 'string' && `GET ${url.pathname}`.startsWith(knobs.stall)) {
    res.write(body.subarray(0, Math.floor(body.length / 2)));
    return site.keepOpen(res);
  }
  res.end(body);
}

function upload(site, req, res, farm, url, body) {
  const q = url.searchParams;
  const [part, parts, rev] = ['part', 'parts', 'rev'].map((name) => Number(q.get(name)));
  const id = q.get('upload') ?? '';
  if (!id || ![part, parts, rev].every(Number.isInteger) || part < 0 || parts < 1 || part >= parts) {
    return send(res, req, 400, { error: 'BAD_PART' });
  }
  const conflict = site.knobs.conflict;
  if (part === 0 && (conflict === 'always' || conflict === 'once' || conflict > 0)) {
    farm.rev += 1; // another device finished an upload in between
    if (conflict === 'once' || conflict === 1) site.knobs.conflict = undefined;
    else if (typeof conflict === 'number') site.knobs.conflict = conflict - 1;
  }
  if (rev !== farm.rev) {
    site.state.uploads.delete(farm.id);
    return send(res, req, 409, { error: 'CONFLICT' });
  }
  let pending = site.state.uploads.get(farm.id);
  if (!pending || pending.id !== id) {
    if (part !== 0) return send(res, req, 400, { error: 'BAD_PART' });
    pending = { id, parts, chunks: [] };
    site.state.uploads.set(farm.id, pending);
  }
  if (part !== pending.chunks.length || parts !== pending.parts) return send(res, req, 400, { error: 'BAD_PART' });
  pending.chunks.push(body);
  if (part < parts - 1) return send(res, req, 200, { ok: true });
  site.state.uploads.delete(farm.id);
  farm.data = Buffer.concat(pending.chunks);
  try {
    farm.meta = JSON.parse(decodeURIComponent(req.headers['x-meta'] ?? ''));
  } catch {
    farm.meta = null;
  }
  farm.rev += 1;
  return send(res, req, 200, { rev: farm.rev });
}

// Run alone (`node tests/site/server.mjs [port]`): prints its base address.
if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const site = await startSite({ port: Number(process.argv[2] ?? 0) });
  console.log(site.base);
}
