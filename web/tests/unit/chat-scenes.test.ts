// The chat-model scene generator against a fake chat model and a fake cloud
// on 127.0.0.1: the key test, answer parsing, scene counts and lengths, the
// title card that stands in for unusable code, and narration lengths.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import ts from 'typescript';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import {
  generateClaudeMotionProject,
  noAnswerMessage,
  parseModelAnswer,
  sceneLayout,
  setChatModelApiBase,
  testChatModelKey,
  titleCardCode,
} from '@/chat-scenes/generator';
import { loadChatModelSettings, forgetChatModelKeyInMemory, CHAT_MODEL_CONFIG_KEY } from '@/chat-scenes/settings';
import { setSpeechCloudClient } from '@/speech/cloud';

interface Seen {
  path: string;
  headers: http.IncomingHttpHeaders;
  body: Record<string, unknown>;
}

// What the fake chat model answers next: status and body.
let reply: { status: number; body: unknown } = { status: 200, body: {} };
const voiceSeconds = 4.2;
const seen: Seen[] = [];
let server: http.Server;
let origin = '';

const KEY = 'sk-ant-api03-unit-key';
const settings = { apiKey: '  ' + KEY + ' ', model: 'claude-sonnet-5.5', provider: 'anthropic' as const };
const content = (text: string) => ({ content: [{ type: 'text', text }] });
const validCode = (n: number) => `export const Scene_${n} = () => { return <div />; };`;

beforeAll(async () => {
  server = http.createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => {
      const text = Buffer.concat(chunks).toString();
      seen.push({ path: req.url ?? '', headers: req.headers, body: text ? (JSON.parse(text) as Record<string, unknown>) : {} });
      if (req.url === '/api/ai/audio/generate') {
        res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ audio_url: origin + '/voice.wav', duration: voiceSeconds }));
        return;
      }
      const body = typeof reply.body === 'string' ? reply.body : JSON.stringify(reply.body);
      res.writeHead(reply.status, { 'Content-Type': 'application/json' }).end(body);
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  setChatModelApiBase(origin);
  setSpeechCloudClient({ getApiBaseUrl: () => origin, authenticatedFetch: (url, init) => fetch(url, { ...init, headers: { 'Content-Type': 'application/json' } }) });
});
afterAll(() => new Promise<void>((r) => server.close(() => r())));

class MemoryStorage {
  private m = new Map<string, string>();
  getItem(k: string) {
    return this.m.has(k) ? this.m.get(k)! : null;
  }
  setItem(k: string, v: string) {
    this.m.set(k, String(v));
  }
  removeItem(k: string) {
    this.m.delete(k);
  }
}

beforeEach(() => {
  seen.length = 0;
  forgetChatModelKeyInMemory();
  (globalThis as unknown as { localStorage: MemoryStorage }).localStorage = new MemoryStorage();
});

describe('testChatModelKey', () => {
  it.each([
    [{ status: 200, body: content(' READY. ') }, { success: true, message: 'Kết nối thành công với claude-sonnet-5.5!' }],
    [{ status: 200, body: content('Hello') }, { success: true, message: 'Xác thực API Key thành công!' }],
    [{ status: 401, body: { error: { type: 'authentication_error', message: 'invalid x-api-key' } } }, { success: false, message: 'invalid x-api-key' }],
    [{ status: 500, body: '<html>oops' }, { success: false, message: 'HTTP 500: Không thể xác thực API Key' }],
  ])('answer %j gives %j', async (answer, result) => {
    reply = answer;
    expect(await testChatModelKey(settings)).toEqual(result);
    const req = seen[0]!;
    expect(req.path).toBe('/v1/messages');
    expect([req.headers['x-api-key'], req.headers['anthropic-version'], req.headers['anthropic-dangerous-direct-browser-access']]).toEqual([KEY, '2023-06-01', 'true']);
    expect(req.body).toEqual({ model: 'claude-3-7-sonnet-20250219', max_tokens: 30, messages: [{ role: 'user', content: 'Reply with ONLY the word "READY".' }] });
  });

  it('refuses a blank key without a request, reports a network failure, and a success stores the settings without the key', async () => {
    expect(await testChatModelKey({ ...settings, apiKey: '  ' })).toEqual({ success: false, message: 'Vui lòng nhập API Key của bạn' });
    expect(seen).toHaveLength(0);
    setChatModelApiBase('http://127.0.0.1:1');
    try {
      const r = await testChatModelKey(settings);
      expect(r.success).toBe(false);
      expect(r.message).toMatch(/^Lỗi kết nối mạng: ./u);
    } finally {
      setChatModelApiBase(origin);
    }
    reply = { status: 200, body: content('READY') };
    await testChatModelKey({ ...settings, model: 'claude-opus-5.5' });
    expect(seen[0]!.body.model).toBe('claude-3-opus-20240229');
    const stored = localStorage.getItem(CHAT_MODEL_CONFIG_KEY)!;
    expect(JSON.parse(stored)).toEqual({ model: 'claude-opus-5.5', provider: 'anthropic' });
    // outside the desktop the key lives in memory for the page's life
    expect(await loadChatModelSettings()).toEqual({ apiKey: KEY, model: 'claude-opus-5.5', provider: 'anthropic' });
    forgetChatModelKeyInMemory();
    expect(await loadChatModelSettings()).toEqual({ apiKey: '', model: 'claude-sonnet-5.5', provider: 'anthropic' });
  });
});

describe('model answers', () => {
  const object = { title: 'T', scenes: [{ title: 'a' }] };
  it.each([
    ['```json\n' + JSON.stringify(object) + '\n```'],
    ['```JSON ' + JSON.stringify(object) + '```'],
    ['Here you go:\n' + JSON.stringify(object) + '\nEnjoy!'],
  ])('%j parses', (text) => {
    expect(parseModelAnswer(text)).toEqual(object);
  });

  it.each([
    ['no json here', 'Claude không trả về đúng định dạng JSON yêu cầu.'],
    ['prose {"a": } prose', /^Không thể parse dữ liệu JSON từ Claude: /u],
  ])('%j fails', (text, message) => {
    expect(() => parseModelAnswer(text)).toThrow(message);
  });

  it('the title card keeps any title as text and compiles', () => {
    const title = 'Line\\one `tick` ${boom} "quoted"\nnext';
    const code = titleCardCode(3, title);
    const out = ts.transpileModule(code, { reportDiagnostics: true, compilerOptions: { jsx: ts.JsxEmit.React, target: ts.ScriptTarget.ES2020 } });
    expect(out.diagnostics).toEqual([]);
    expect(code).toContain('export const Scene_3');
    expect(code).toContain(JSON.stringify(title.replace(/"/gu, '')));
  });
});

describe('generateClaudeMotionProject', () => {
  it.each([
    [15, 2, 8],
    [30, 4, 8],
    [45, 6, 8],
    [60, 7, 9],
  ])('%d s without estimates: %d scenes of %d s', async (target, count, seconds) => {
    expect(sceneLayout(target)).toEqual({ count, perScene: seconds });
    reply = { status: 200, body: content(JSON.stringify({ title: 'X', scenes: Array.from({ length: count }, (_, i) => ({ title: 's' + i, code: validCode(i + 1) })) })) };
    const p = await generateClaudeMotionProject({ idea: 'idea', settings, targetDurationSec: target, audioMode: 'none' });
    expect(p.scenes.map((s) => s.duration_sec)).toEqual(Array(count).fill(seconds));
    expect(p.scenes.map((s) => s.duration_frames)).toEqual(Array(count).fill(seconds * 60));
    expect([p.duration_sec, p.total_frames]).toEqual([count * seconds, count * seconds * 60]);
    const user = (seen[0]!.body.messages as { content: string }[])[0]!.content;
    expect(user).toContain(`Generate a ${count}-scene high-end motion graphics video about:\n"idea"`);
    expect(user).toContain(`(approx ${seconds}s per scene)`);
  });

  it('narrates each scene: a 4.2 s voice makes a 4.55 s scene of 273 frames; bad entries and estimates fall back', async () => {
    const progress: [number, string][] = [];
    reply = {
      status: 200,
      body: content(
        'Sure!\n' +
          JSON.stringify({
            director_script: 'script',
            scenes: [
              { title: 'Mở đầu', voice_transcript: 'Xin chào', estimated_duration_sec: 5, code: validCode(1) },
              'not a scene',
              { title: 'Ba', voice_transcript: '', estimated_duration_sec: 'abc', code: 'const x = 1;' },
            ],
          }),
      ),
    };
    const p = await generateClaudeMotionProject({ idea: '  Một ý tưởng rất dài về công nghệ tương lai  ', settings, targetDurationSec: 15, voice: 'af_bella', onProgress: (n, t) => progress.push([n, t]) });
    expect(p.title).toBe('Claude Motion: ' + 'Một ý tưởng rất dài về công nghệ tương lai'.slice(0, 30));
    expect(p.scenes[0]).toMatchObject({ scene_id: 'scene_1', duration_sec: 4.55, duration_frames: 273, audio_url: origin + '/voice.wav', tts_audio_url: origin + '/voice.wav' });
    expect(Object.keys(p.scenes[0]!)).toEqual([
      'scene_id', 'order', 'title', 'voice_transcript', 'code', 'duration_sec', 'duration_frames', 'start_sec', 'end_sec',
      'audio_url', 'voice_audio', 'tts_audio_url', 'fps', 'actions',
    ]);
    expect(p.scenes[1]!.title).toBe('Scene 2');
    expect(p.scenes[1]!.code).toContain('export const Scene_2');
    expect(p.scenes[2]!.code).toContain('"Ba"');
    // the English voice speaks English; the spoken text falls back to the title
    const voiced = seen.filter((s) => s.path === '/api/ai/audio/generate').map((s) => [s.body.text, s.body.language]);
    expect(voiced).toEqual([
      ['Xin chào', 'en-US'],
      ['Scene 2', 'en-US'],
      ['Ba', 'en-US'],
    ]);
    expect(p.scenes.map((s) => [s.start_sec, s.end_sec])).toEqual([
      [0, 4.55],
      [4.55, 9.1],
      [9.1, 13.65],
    ]);
    expect(progress.map(([n]) => n)).toEqual([10, 25, 50, 65, 72, 78, 85, 95, 100]);
    expect(seen[0]!.body.system).toEqual(expect.stringContaining('100% TIẾNG VIỆT CHUẨN'));
    expect(JSON.stringify(seen.filter((s) => s.path === '/api/ai/audio/generate').map((s) => s.headers))).not.toContain(KEY);
  });

  it.each([
    [{ status: 429, body: {} }, 'Tài khoản API Key Anthropic đã chạm ngưỡng giới hạn (Rate Limit - 429 Too Many Requests). Đối với tài khoản mới (Tier 1), hãy đợi 30-60 giây rồi thử lại.'],
    [{ status: 400, body: { error: { message: 'max_tokens too large' } } }, 'max_tokens too large'],
    [{ status: 503, body: 'down' }, 'HTTP 503: Lỗi gọi Claude API'],
    [{ status: 200, body: content('  ') }, 'Claude không trả về nội dung hợp lệ.'],
    [{ status: 200, body: content('{"scenes": []}') }, 'Không tìm thấy danh sách phân cảnh (scenes) trong phản hồi của Claude.'],
  ])('%j fails with its text', async (answer, message) => {
    reply = answer;
    await expect(generateClaudeMotionProject({ idea: 'i', settings })).rejects.toThrow(message);
  });

  it('refuses to start without a key', async () => {
    await expect(generateClaudeMotionProject({ idea: 'i', settings: { ...settings, apiKey: '' } })).rejects.toThrow('Chưa cung cấp Claude API Key. Vui lòng nhập Key của bạn.');
    expect(seen).toHaveLength(0);
  });
});

describe('a chat model that never answers', () => {
  it('ends the generation with an error instead of waiting without end', async () => {
    const silent = http.createServer(() => {});
    await new Promise<void>((r) => silent.listen(0, '127.0.0.1', r));
    setChatModelApiBase(`http://127.0.0.1:${(silent.address() as AddressInfo).port}`);
    try {
      await expect(generateClaudeMotionProject({ idea: 'x', settings, chatModelLimitMs: 1000 })).rejects.toThrow(noAnswerMessage(1000));
      expect(noAnswerMessage(1000)).toBe('Claude không phản hồi sau 1 giây. Vui lòng thử lại.');
      expect(noAnswerMessage(600_000)).toBe('Claude không phản hồi sau 10 phút. Vui lòng thử lại.');
    } finally {
      setChatModelApiBase(origin);
      silent.closeAllConnections();
      await new Promise<void>((r) => silent.close(() => r()));
    }
  });
});
