// The song-alignment request against a stand-in service on 127.0.0.1: what it
// sends (the song as a file, the lyrics, the language) and how each answer ends.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ANALYZE_SONG_PATH, requestSongAlignment } from '@/music/prepare';

interface Seen {
  method: string;
  path: string;
  type: string;
  body: string;
}

let server: http.Server;
let base = '';
let answer: { status: number; body: unknown } = { status: 200, body: {} };
const seen: Seen[] = [];

beforeAll(async () => {
  server = http.createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      seen.push({ method: req.method ?? '', path: req.url ?? '', type: String(req.headers['content-type'] ?? ''), body: Buffer.concat(chunks).toString('latin1') });
      const data = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body);
      res.writeHead(answer.status, { 'Content-Type': 'application/json' });
      res.end(data);
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((r) => server.close(() => r())));

const line = { lineIndex: 0, section: 'intro', text: 'xin chào', tokens: [], phraseGroups: [], s: 1, e: 2, sf: 60, ef: 120 };
const lyrics = (method: string, lines: unknown[] = [line]) => ({
  lyrics: { normalized: true, alignment: { method, verified: true, warnings: [] }, language: 'vi', lines, sections: ['intro', 'verse', 'chorus', 'outro'] },
});
const INVALID = 'Backend không trả kết quả forced alignment hợp lệ.';

describe('song alignment request', () => {
  it.each([
    ['ctc-mms', 200, lyrics('ctc-mms'), 'ctc-mms'],
    ['forced-stable-ts', 200, lyrics('forced-stable-ts'), 'forced-stable-ts'],
    ['another method', 200, lyrics('srt-estimated'), INVALID],
    ['no lines', 200, lyrics('ctc-mms', []), INVALID],
    ['no lyrics at all', 200, { ok: true }, INVALID],
    ['a detail', 422, { detail: 'Không nhận dạng được giọng hát.' }, 'Không nhận dạng được giọng hát.'],
    ['an error without a detail', 502, 'gateway down', 'Forced alignment lỗi HTTP 502. Có thể chọn chế độ SRT ước lượng để dựng thử.'],
  ])('%s', async (_name, status, body, expected) => {
    answer = { status, body };
    seen.length = 0;
    const audio = new Uint8Array([0x49, 0x44, 0x33, 0x04, 0x00, 0xff]);
    const got = await requestSongAlignment((path, init) => fetch(base + path, init), audio, 'bài hát.mp3', 'xin chào\nbạn ơi').then(
      (l) => l.alignment.method,
      (e: Error) => e.message,
    );
    expect(got).toBe(expected);
    expect(seen).toHaveLength(1);
    const [req] = seen;
    expect([req!.method, req!.path]).toEqual(['POST', ANALYZE_SONG_PATH]);
    expect(req!.type).toMatch(/^multipart\/form-data; boundary=/);
    // the song goes as a file under its own name, with the lyrics and the language
    const parts = Object.fromEntries(
      [...req!.body.matchAll(/name="([^"]+)"(?:; filename="([^"]*)")?\r\n(?:Content-Type: [^\r]*\r\n)?\r\n([\s\S]*?)\r\n--/g)].map((m) => [m[1], { file: m[2], value: m[3] }]),
    );
    expect(Object.keys(parts)).toEqual(['audio', 'lyrics', 'language']);
    expect(Buffer.from(parts.audio!.value!, 'latin1')).toEqual(Buffer.from(audio));
    expect(Buffer.from(parts.audio!.file!, 'latin1').toString('utf8')).toBe('bài hát.mp3');
    // a form's text fields travel with CRLF line breaks
    expect(Buffer.from(parts.lyrics!.value!, 'latin1').toString('utf8')).toBe('xin chào\r\nbạn ơi');
    expect(parts.language!.value).toBe('vi');
  });
});
