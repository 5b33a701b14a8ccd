// A stand-in for the maker's static file host on 127.0.0.1: files of a folder
// with Range answers and the CORS headers a media element of another origin needs.
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { sendFile, within } from './server';

export interface StaticHost {
  origin: string;
  /** Paths asked so far, with the request's Range header when it had one. */
  requests: string[];
  close(): Promise<void>;
}

export async function startStaticHost(root: string): Promise<StaticHost> {
  const requests: string[] = [];
  const server = http.createServer((req, res) => {
    const origin = req.headers.origin;
    const cors: Record<string, string> = {
      'Access-Control-Allow-Origin': origin ?? '*',
      'Access-Control-Expose-Headers': 'Content-Range, Content-Length, Accept-Ranges',
      Vary: 'Origin',
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'Access-Control-Allow-Methods': 'GET, HEAD, OPTIONS', 'Access-Control-Allow-Headers': 'range' }).end();
      return;
    }
    const urlPath = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    requests.push(urlPath + (req.headers.range ? ' ' + req.headers.range : ''));
    const file = within(root, urlPath);
    if (file && fs.existsSync(file) && fs.statSync(file).isFile()) return sendFile(req, res, file, cors);
    res.writeHead(404, cors).end('not found');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    requests,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
