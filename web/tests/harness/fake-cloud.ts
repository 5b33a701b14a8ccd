// A stand-in for the maker's cloud (and other outside services) on 127.0.0.1:
// a route table answered with CORS as a browser needs it, every request
// recorded with its form fields. A route may answer late, fail, or send a
// body that is not JSON.
import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface SeenRequest {
  method: string;
  path: string;
  query: URLSearchParams;
  auth?: string;
  /** Multipart fields: texts as they are, files as "file:<name>:<type>:<size>". */
  fields: [string, string][];
  json?: unknown;
  /** The body's bytes as they came (a file's own bytes inside a form). */
  raw: Buffer;
}

export interface Answer {
  status?: number;
  /** An object is sent as JSON; a string or a Buffer as it is (text/html or octet-stream unless `type`). */
  body?: unknown;
  type?: string;
  /** Resolves when the answer may go (a slow service). */
  after?: Promise<unknown>;
}

export type Route = (req: SeenRequest, match: RegExpMatchArray) => Answer | Promise<Answer>;

export interface FakeCloud {
  url: string;
  seen: SeenRequest[];
  /** Routes tried in order: "METHOD /regexp-of-the-path". Later `route` calls come first. */
  route(pattern: string, answer: Route | Answer): void;
  reset(): void;
  close(): Promise<void>;
}

async function readFields(body: Buffer, type: string): Promise<[string, string][]> {
  if (!type.startsWith('multipart/form-data')) return [];
  const form = await new Response(new Uint8Array(body), { headers: { 'content-type': type } }).formData();
  const out: [string, string][] = [];
  for (const [k, v] of form.entries()) out.push([k, typeof v === 'string' ? v : `file:${v.name}:${v.type}:${v.size}`]);
  return out;
}

export async function startFakeCloud(): Promise<FakeCloud> {
  let routes: { method: string; path: RegExp; answer: Route | Answer }[] = [];
  const seen: SeenRequest[] = [];
  const server = http.createServer(async (req, res) => {
    const cors = {
      'Access-Control-Allow-Origin': req.headers.origin ?? '*',
      'Access-Control-Allow-Credentials': 'true',
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        ...cors,
        'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE',
        'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? 'Authorization, Content-Type',
      });
      res.end();
      return;
    }
    const chunks: Buffer[] = [];
    for await (const c of req) chunks.push(c as Buffer);
    const body = Buffer.concat(chunks);
    const url = new URL(req.url ?? '/', 'http://x');
    const type = String(req.headers['content-type'] ?? '');
    const one: SeenRequest = { method: req.method!, path: url.pathname, query: url.searchParams, auth: req.headers.authorization, fields: await readFields(body, type), raw: body };
    if (type.includes('json') && body.length) {
      try {
        one.json = JSON.parse(body.toString());
      } catch {
        /* left out */
      }
    }
    seen.push(one);
    const hit = routes.map((r) => ({ r, m: r.method === req.method ? url.pathname.match(r.path) : null })).find((x) => x.m);
    const answer: Answer = hit ? (typeof hit.r.answer === 'function' ? await hit.r.answer(one, hit.m!) : hit.r.answer) : { status: 404, body: { detail: 'no route' } };
    if (answer.after) await answer.after;
    const status = answer.status ?? 200;
    const raw = Buffer.isBuffer(answer.body);
    const text = raw || typeof answer.body === 'string' ? (answer.body as string | Buffer) : JSON.stringify(answer.body ?? {});
    const contentType = answer.type ?? (raw ? 'application/octet-stream' : typeof answer.body === 'string' ? 'text/html' : 'application/json');
    res.writeHead(status, { ...cors, 'Content-Type': contentType });
    res.end(text);
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: 'http://127.0.0.1:' + (server.address() as AddressInfo).port,
    seen,
    route(pattern, answer) {
      const space = pattern.indexOf(' ');
      routes = [{ method: pattern.slice(0, space), path: new RegExp('^' + pattern.slice(space + 1) + '$'), answer }, ...routes];
    },
    reset() {
      routes = [];
      seen.length = 0;
    },
    close: () =>
      new Promise<void>((r) => {
        server.closeAllConnections();
        server.close(() => r());
      }),
  };
}

/** A promise and its resolver: holds an answer until the test lets it go. */
export function gate(): { promise: Promise<void>; open: () => void } {
  let open = () => {};
  const promise = new Promise<void>((r) => (open = r));
  return { promise, open };
}
