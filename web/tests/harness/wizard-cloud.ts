// A stand-in for the cloud API on 127.0.0.1: answers chosen per route, every
// request recorded, CORS as the real service answers it.
import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface FakeCloudRequest {
  method: string;
  path: string;
  body: string;
}

/** An answer: status and JSON body. */
export type FakeAnswer = { status?: number; body: unknown };
export type FakeRoute = (req: FakeCloudRequest) => FakeAnswer;

export interface FakeCloud {
  url: string;
  requests: FakeCloudRequest[];
  /** Routes by "METHOD /path" prefix; the longest matching prefix answers. */
  routes: Map<string, FakeRoute>;
  close(): Promise<void>;
}

export async function startFakeCloud(): Promise<FakeCloud> {
  const requests: FakeCloudRequest[] = [];
  const routes = new Map<string, FakeRoute>();
  const server = http.createServer((req, res) => {
    const cors = {
      'Access-Control-Allow-Origin': req.headers.origin ?? '*',
      'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? 'authorization, content-type',
      'Access-Control-Allow-Methods': 'GET, POST, PATCH, PUT, DELETE, OPTIONS',
      'Access-Control-Allow-Credentials': 'true',
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors).end();
      return;
    }
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      const r = { method: req.method ?? 'GET', path: new URL(req.url ?? '/', 'http://x').pathname, body: Buffer.concat(chunks).toString('latin1') };
      requests.push(r);
      const key = `${r.method} ${r.path}`;
      const match = [...routes.keys()].filter((k) => key.startsWith(k)).sort((a, b) => b.length - a.length)[0];
      const answer = match ? routes.get(match)!(r) : { status: 404, body: { detail: 'no route' } };
      res.writeHead(answer.status ?? 200, { ...cors, 'Content-Type': 'application/json' }).end(JSON.stringify(answer.body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    requests,
    routes,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
