// The export in Chromium outside the desktop: the audio pre-mix in a real
// OfflineAudioContext, the in-page encoders (WebCodecs + mp4-muxer, and
// MediaRecorder), and the cloud engine against a render service on 127.0.0.1.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { AddressInfo } from 'node:net';
import { startHarness, type Harness } from '../harness/harness';
import type { ExportPageWindow } from '../harness/page-types';
import { FakeShell } from '../harness/shell';
import { i420Bytes, rgbaToI420 } from '@/export/planes';

let h: Harness;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'fennick-export-'));

beforeAll(async () => {
  h = await startHarness({ fixtures: ['tone-10s.wav', 'beep-2s.wav', 'pattern30-bt709.mp4', 'pattern30.webm', 'colours-4s.mp4', 'steps-4s.mp4'] });
});
afterAll(async () => {
  await h?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

function probe(file: string) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_streams', '-of', 'json', file]);
  return JSON.parse(out.toString()).streams as Record<string, string | number>[];
}

// lavfi sine tones have an amplitude of 1/8: an RMS near 0.088.
describe('audio pre-mix', () => {
  it('loops music, stops it at its length, drops a muted voice', async () => {
    const { page } = await h.open();
    const result = await page.evaluate(
      async ([bgm, voice]) => {
        const { fennickExport: ex } = window as unknown as ExportPageWindow;
        const rms = (b: AudioBuffer, from: number, to: number) => {
          const d = b.getChannelData(0).subarray(Math.round(from * b.sampleRate), Math.round(to * b.sampleRate));
          return Math.sqrt(d.reduce((s, v) => s + v * v, 0) / Math.max(1, d.length));
        };
        const looped = (await ex.mixExportAudio({ bgmUrl: bgm, bgmVolume: 1 }, 25))!;
        const cut = (await ex.mixExportAudio({ bgmUrl: bgm, bgmVolume: 1, bgmDurationSec: 12 }, 25))!;
        const mutedVoice = await ex.mixExportAudio({ audioUrl: voice, isVoiceMuted: true }, 5);
        const mutedMaster = await ex.mixExportAudio({ audioUrl: voice, isMuted: true }, 5);
        const voiceOnly = (await ex.mixExportAudio({ audioUrl: voice, voiceStartSec: 1 }, 5))!;
        return {
          shape: [looped.numberOfChannels, looped.sampleRate, looped.length],
          loopedTail: rms(looped, 20, 25),
          cutBefore: rms(cut, 11, 11.9),
          cutAfter: rms(cut, 12.05, 25),
          muted: [mutedVoice, mutedMaster],
          voice: [rms(voiceOnly, 0, 0.95), rms(voiceOnly, 1.1, 2.9), rms(voiceOnly, 3.1, 5)],
        };
      },
      [h.fixtureUrl('tone-10s.wav'), h.fixtureUrl('beep-2s.wav')],
    );
    expect(result.shape).toEqual([2, 48_000, 25 * 48_000]);
    expect(result.loopedTail).toBeGreaterThan(0.05);
    expect(result.cutBefore).toBeGreaterThan(0.05);
    expect(result.cutAfter).toBe(0);
    expect(result.muted).toEqual([null, null]);
    expect(result.voice[0]).toBe(0);
    expect(result.voice[1]).toBeGreaterThan(0.05);
    expect(result.voice[2]).toBe(0);
  });
});

describe('in-page encoders', () => {
  async function exportInPage(withoutWebCodecs: boolean) {
    const { page, errors } = await h.open();
    const encoded = await page.evaluate(async (noCodecs) => {
      const w = window as unknown as ExportPageWindow & Record<string, unknown>;
      if (noCodecs) delete w.VideoEncoder;
      const statuses: string[] = [];
      const blob = await w.fennickExport.exportVideo({
        scenes: [{ duration_sec: 0.5, bg_color: '#FF0000' }, { duration_sec: 0.5, bg_color: '#0000FF' }],
        aspectRatio: '1:1',
        resolution: 'original',
        fps: 10,
        totalDurationSec: 0,
        onProgress: (_p, s) => statuses.push(s),
      });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { type: blob.type, base64: btoa(s), statuses, canvases: document.querySelectorAll('canvas').length };
    }, withoutWebCodecs);
    expect(errors).toEqual([]);
    return encoded;
  }

  it('WebCodecs and mp4-muxer make an H.264 MP4 of exactly the frames', async () => {
    const r = await exportInPage(false);
    expect(r.type).toBe('video/mp4');
    expect(r.canvases).toBe(0);
    expect(r.statuses).toContain('Bắt đầu kết xuất MP4 [Web Browser Fallback] (720x720)...');
    expect(r.statuses.at(-1)).toBe('🎉 Kết xuất video MP4 thành công!');
    const file = path.join(work, 'webcodecs.mp4');
    fs.writeFileSync(file, Buffer.from(r.base64, 'base64'));
    const [v] = probe(file);
    expect(v).toMatchObject({ codec_name: 'h264', width: 720, height: 720, nb_read_frames: '10' });
  });

  it('MediaRecorder records the canvas when WebCodecs is missing', async () => {
    const r = await exportInPage(true);
    expect(r.type).toMatch(/^video\/(webm|mp4)/);
    const file = path.join(work, 'recorded.' + (r.type.startsWith('video/mp4') ? 'mp4' : 'webm'));
    fs.writeFileSync(file, Buffer.from(r.base64, 'base64'));
    const [v] = probe(file);
    expect(v).toMatchObject({ codec_type: 'video', width: 720, height: 720 });
  });
});

type VideoChecks = typeof import('../harness/export-video-checks');
type VideoWindow = ExportPageWindow & { fennickExportVideo: VideoChecks };

function meanDifference(a: Buffer, b: Buffer): number {
  let total = 0;
  for (let i = 0; i < a.length; i++) if (i % 4 !== 3) total += Math.abs(a[i]! - b[i]!);
  return total / ((a.length * 3) / 4);
}

// 240 x 240 ("original" 1:1 of the 320 x 240 pattern) at 10 fps.
const SIDE = 240;
function videoProject(clip: string, scenes: Record<string, unknown>[], extra: Record<string, unknown> = {}) {
  return {
    scenes: scenes.map((s) => ({ visual_style: 'clean', video_fit_mode: 'fill', ...s })),
    projectData: { video_url: clip },
    aspectRatio: '1:1',
    resolution: 'original',
    fps: 10,
    totalDurationSec: 0,
    exportSubtitles: false,
    ...extra,
  };
}

describe('video scenes from sequential decoders', () => {
  it('a project whose scenes share one video exports with no seeking, the decoded frames matching the sought ones', async () => {
    const clip = h.fixtureUrl('pattern30-bt709.mp4');
    // the second scene goes back in the video (a fresh reader over the same samples, from the key frame at 0.33 s); the third
    // inherits the project's video by timeline time
    const o = videoProject(clip, [
      { scene_id: 'a', duration_sec: 0.6, video_url: clip },
      { scene_id: 'b', duration_sec: 0.6, video_url: clip, video_start_sec: 0.4 },
      { scene_id: 'c', duration_sec: 0.6 },
    ]);
    const { page, errors } = await h.open();
    const r = await page.evaluate(async ([opts, side]) => {
      const { fennickExportVideo: v } = window as unknown as VideoWindow;
      const exported = await v.exportWatched(opts);
      const frames = [0, 5, 6, 11, 13, 17];
      const decoded = await v.drawFrames(opts, side, side, frames, true);
      const sought = await v.drawFrames(opts, side, side, frames, false);
      return { exported, decoded, sought };
    }, [o, SIDE] as const);
    expect(errors).toEqual([]);
    expect(r.exported.error).toBeUndefined();
    expect({ seeks: r.exported.seeks, ...r.exported.stats }).toEqual({ seeks: 0, sources: 2, frames: 18, restarts: 1, failed: 0, reads: 1 });
    const file = path.join(work, 'decoded.mp4');
    fs.writeFileSync(file, Buffer.from(r.exported.mp4!, 'base64'));
    expect(probe(file)[0]).toMatchObject({ codec_name: 'h264', width: SIDE, height: SIDE, nb_read_frames: '18' });
    expect(r.decoded.stats).toMatchObject({ frames: 6, restarts: 1 });
    expect(r.sought.stats.frames).toBe(0);
    const pairs = r.decoded.frames.map((d, i) => [Buffer.from(d, 'base64'), Buffer.from(r.sought.frames[i]!, 'base64')] as const);
    for (const [d, s] of pairs) expect(meanDifference(d, s)).toBeLessThan(1);
    // the bound tells frames of the pattern 0.5 s apart
    expect(meanDifference(pairs[0]![0], pairs[1]![1])).toBeGreaterThan(3);
  });

  it("a video scene's reader starts while the scenes before it are drawn", async () => {
    const clip = h.fixtureUrl('pattern30-bt709.mp4');
    const o = {
      scenes: [
        { scene_id: 'title', duration_sec: 0.5, title: 'Mở đầu', bg_color: '#1E3A8A' },
        { scene_id: 'clip', duration_sec: 0.5, visual_style: 'clean', video_fit_mode: 'fill', video_url: clip },
      ],
      aspectRatio: '1:1',
      resolution: 'original',
      fps: 10,
      totalDurationSec: 0,
      exportSubtitles: false,
    };
    const { page, errors } = await h.open();
    const r = await page.evaluate((opts) => (window as unknown as VideoWindow).fennickExportVideo.readerStarts(opts), o);
    expect(errors).toEqual([]);
    expect(r.exported.error).toBeUndefined();
    // started on the title's first frame, once; the clip's frames all come from it
    expect(r.startedAtFrame).toEqual([0]);
    expect({ seeks: r.exported.seeks, ...r.exported.stats }).toEqual({ seeks: 0, sources: 1, frames: 5, restarts: 0, failed: 0, reads: 1 });
  });

  it('a reader that finishes starting after the export let its readers go is closed', async () => {
    const { page } = await h.open();
    const r = await page.evaluate(() => (window as unknown as VideoWindow).fennickExportVideo.readerStartedAfterDispose());
    expect(r).toEqual({ closed: true, sources: 0 });
  });

  it('a source the demuxer cannot read is drawn from its element', async () => {
    const clip = h.fixtureUrl('pattern30.webm');
    const o = videoProject(clip, [{ scene_id: 'w', duration_sec: 0.5, video_url: clip }]);
    const { page, console: lines } = await h.open();
    const r = await page.evaluate((opts) => (window as unknown as VideoWindow).fennickExportVideo.exportWatched(opts, false), o);
    expect(r.error).toBeUndefined();
    expect(r.stats).toMatchObject({ sources: 0, frames: 0, failed: 1 });
    expect(r.seeks).toBeGreaterThan(0);
    expect(lines.some((l) => l.includes('[Export] sequential decoder could not start'))).toBe(true);
  });

  // A single plain scene on the native road: with the decoder the page draws
  // the video and FFmpeg gets no source; without it FFmpeg lays the source under the overlays.
  it.each([
    ['MP4: the page decodes and draws the video', 'pattern30-bt709.mp4', 1, false],
    ['WebM: the decoder cannot start, FFmpeg gets the source', 'pattern30.webm', 1, true],
    // FFmpeg would lay the source at its own rate
    ['WebM at 2x: the page draws the video from its element', 'pattern30.webm', 2, false],
  ] as const)('pass-through, %s', async (_name, fixture, speed, passedToFfmpeg) => {
    const posted: Buffer[] = [];
    const ingest = http.createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        if (req.method === 'POST') posted.push(Buffer.concat(chunks));
        res.writeHead(req.method === 'OPTIONS' ? 204 : 200, { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'POST, OPTIONS', 'Access-Control-Allow-Headers': '*', 'Content-Length': '0' });
        res.end();
      });
    });
    await new Promise<void>((res) => ingest.listen(0, '127.0.0.1', res));
    const port = (ingest.address() as AddressInfo).port;
    const starts: Record<string, unknown>[] = [];
    try {
      const shell = new FakeShell({
        check_ffmpeg_status: { available: true, version: '6', path: '/usr/bin/ffmpeg', is_sidecar: false, supports_videotoolbox: false, supports_libx264: true },
        get_default_video_dir: '/tmp/fennick-movies',
        ffmpeg_start_stream_session: (a) => (starts.push(a), { session_id: a.sessionId, port, token: 'f00d' }),
        ffmpeg_finish_stream_session: '/tmp/fennick-movies/Out.mp4',
        save_video_file_bytes: null,
      });
      const { page } = await h.open({ shell });
      const clip = h.fixtureUrl(fixture);
      const o = videoProject(clip, [{ scene_id: 'p', duration_sec: 1, video_url: clip, video_speed: speed }], { outputPath: '/tmp/fennick-movies/Out.mp4' });
      const r = await page.evaluate(async ([opts, side]) => {
        const { fennickExportVideo: v } = window as unknown as VideoWindow;
        const exported = await v.exportWatched(opts, false);
        return { exported, sought: (await v.drawFrames(opts, side, side, [3], false)).frames[0]! };
      }, [o, SIDE] as const);
      expect(r.exported.error).toBeUndefined();
      expect(starts).toHaveLength(1);
      expect(!!starts[0]!.sourceVideo).toBe(passedToFfmpeg);
      // over a source the frames keep their alpha; alone they go as the encoder's planes
      expect(starts[0]!.pixelFormat).toBe(passedToFfmpeg ? undefined : 'yuv420p');
      expect(posted).toHaveLength(10);
      const frame = posted[3]!;
      if (passedToFfmpeg) {
        expect(frame.length).toBe(SIDE * SIDE * 4);
        // only the (absent) overlays, on a transparent canvas
        expect(frame.every((b) => b === 0)).toBe(true);
      } else {
        if (fixture.endsWith('.mp4')) expect(r.exported.stats).toMatchObject({ sources: 1, frames: 10, restarts: 0 });
        const sought = new Uint8Array(i420Bytes(SIDE, SIDE));
        rgbaToI420(Buffer.from(r.sought, 'base64'), SIDE, SIDE, sought);
        expect(frame.length).toBe(sought.length);
        let total = 0;
        for (let i = 0; i < frame.length; i++) total += Math.abs(frame[i]! - sought[i]!);
        expect(total / frame.length).toBeLessThan(1);
      }
    } finally {
      ingest.closeAllConnections();
      ingest.close();
    }
  });
});

// A scene's video at 2x: 4 s of a clip, one colour a second, in a 2 s scene.
describe('scene video speed', () => {
  it('takes the frame at trim start + t x speed on both drawing roads, and plays the sound at that rate to the scene end, its pitch kept unless asked not to', async () => {
    const clip = h.fixtureUrl('colours-4s.mp4');
    const scene = { scene_id: 'fast', duration_sec: 2, video_url: clip, video_speed: 2 };
    const o = { ...videoProject(clip, [scene]), fps: 4 };
    const { page, errors } = await h.open();
    const r = await page.evaluate(async ([opts, s]) => {
      const { fennickExportVideo: v, fennickExport: ex } = window as unknown as VideoWindow;
      const centre = (b64: string) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const i = (32 * 64 + 32) * 4;
        return [bytes[i]!, bytes[i + 1]!, bytes[i + 2]!];
      };
      // 0.25 s, 1.25 s and 1.75 s of the scene: 0.5 s, 2.5 s and 3.5 s of the clip
      const frames = [1, 5, 7];
      const decoded = (await v.drawFrames(opts, 64, 64, frames, true)).frames.map(centre);
      const sought = (await v.drawFrames(opts, 64, 64, frames, false)).frames.map(centre);
      // the clip's tone starts at its 3 s: at 2x that is the scene's 1.5 s; its pitch is kept unless the scene says not
      const sound = async (maintain_pitch: boolean) => {
        const mix = (await ex.mixExportAudio({ scenes: [{ ...s, maintain_pitch }] }, 3))!;
        const part = (from: number, to: number) => mix.getChannelData(0).subarray(Math.round(from * mix.sampleRate), Math.round(to * mix.sampleRate));
        const rms = (d: Float32Array) => Math.sqrt(d.reduce((sum, x) => sum + x * x, 0) / Math.max(1, d.length));
        const tone = part(1.6, 1.95);
        let crossings = 0;
        for (let i = 1; i < tone.length; i++) if (tone[i - 1]! < 0 !== tone[i]! < 0) crossings++;
        return { levels: [rms(part(0, 1.3)), rms(tone), rms(part(2.05, 3))], hz: crossings / 2 / 0.35 };
      };
      return { decoded, sought, kept: await sound(true), raised: await sound(false) };
    }, [o, scene] as const);
    expect(errors).toEqual([]);
    const COLOURS = [['red', [1, 0, 0]], ['green', [0, 1, 0]], ['blue', [0, 0, 1]], ['yellow', [1, 1, 0]]] as const;
    const named = (rgb: number[]) => COLOURS.find(([, mask]) => rgb.every((c, i) => (mask[i] ? c > 180 : c < 80)))?.[0] ?? rgb.join(',');
    expect(r.decoded.map(named)).toEqual(['red', 'blue', 'yellow']);
    expect(r.sought.map(named)).toEqual(['red', 'blue', 'yellow']);
    for (const [sound, hz] of [[r.kept, 440], [r.raised, 880]] as const) {
      expect(sound.levels[0]).toBeLessThan(0.01);
      expect(sound.levels[1]).toBeGreaterThan(0.1);
      expect(sound.levels[2]).toBe(0);
      expect(Math.abs(sound.hz - hz)).toBeLessThan(hz * 0.05);
    }
  });
});

// A clip cut out of a longer one: its sound starts where its picture does.
describe('trimmed scene video', () => {
  // in-point field, in-point, speed, pitch kept: the clip's colours and tones (300 + 200 Hz a second) expected at 0.25, 0.75 and 1.25 s of the scene
  const CASES = [
    ['video_start_sec', 2, 1, true, ['blue', 'blue', 'yellow'], [700, 700, 900]],
    ['start_trim_sec', 1, 1, true, ['green', 'green', 'blue'], [500, 500, 700]],
    // the in-point the preview plays from
    ['video_start_offset_sec', 2, 1, true, ['blue', 'blue', 'yellow'], [700, 700, 900]],
    ['video_start_sec', 1, 2, true, ['green', 'blue', 'yellow'], [500, 700, 900]],
    ['video_start_sec', 1, 2, false, ['green', 'blue', 'yellow'], [1000, 1400, 1800]],
  ] as const;

  it('mixes the sound from the in-point at the scene speed, as the picture is drawn', async () => {
    const clip = h.fixtureUrl('steps-4s.mp4');
    const { page, errors } = await h.open();
    const got = await page.evaluate(async ([cases, url, base]) => {
      const { fennickExportVideo: v, fennickExport: ex } = window as unknown as VideoWindow;
      const centre = (b64: string) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const i = (32 * 64 + 32) * 4;
        return [bytes[i]!, bytes[i + 1]!, bytes[i + 2]!];
      };
      const out = [];
      for (const [field, inPoint, speed, keep] of cases) {
        const scene = { scene_id: 'cut', visual_style: 'clean', video_fit_mode: 'fill', duration_sec: 1.5, video_url: url, [field]: inPoint, video_speed: speed, maintain_pitch: keep };
        // 0.25, 0.75 and 1.25 s into the scene
        const picture = (await v.drawFrames({ ...base, scenes: [scene] }, 64, 64, [1, 3, 5], true)).frames.map(centre);
        const mix = (await ex.mixExportAudio({ scenes: [scene] }, 2))!;
        const hz = (at: number) => {
          // 0.16 s around the time: inside one second of the clip even at 2x
          const d = mix.getChannelData(0).subarray(Math.round((at - 0.08) * mix.sampleRate), Math.round((at + 0.08) * mix.sampleRate));
          let crossings = 0;
          for (let i = 1; i < d.length; i++) if (d[i - 1]! < 0 !== d[i]! < 0) crossings++;
          return crossings / 2 / 0.16;
        };
        out.push({ picture, tones: [0.25, 0.75, 1.25].map(hz) });
      }
      return out;
    }, [CASES, clip, { ...videoProject(clip, []), fps: 4 }] as const);
    expect(errors).toEqual([]);
    const COLOURS = [['red', [1, 0, 0]], ['green', [0, 1, 0]], ['blue', [0, 0, 1]], ['yellow', [1, 1, 0]]] as const;
    const named = (rgb: number[]) => COLOURS.find(([, mask]) => rgb.every((c, i) => (mask[i] ? c > 180 : c < 80)))?.[0] ?? rgb.join(',');
    CASES.forEach(([field, inPoint, speed, keep, colours, tones], k) => {
      const label = `${field} ${inPoint} s at ${speed}x${keep ? '' : ', pitch raised'}`;
      expect(got[k]!.picture.map(named), label).toEqual(colours);
      // a tone a second off is 200 Hz (at 2x with the pitch raised, 400 Hz) away
      got[k]!.tones.forEach((hz, i) => expect(Math.abs(hz - tones[i]!), `${label}: ${hz.toFixed(0)} Hz at ${0.25 + 0.5 * i} s`).toBeLessThan(tones[i]! * 0.06));
    });
  });
});

describe('cloud engine', () => {
  let server: http.Server;
  let base = '';
  const seen: { url: string; auth?: string; body?: Record<string, unknown> }[] = [];
  let script: 'ok' | 'fail' | 'no-job' | 'refused' = 'ok';
  let polls = 0;

  beforeAll(async () => {
    server = http.createServer((req, res) => {
      let data = '';
      req.on('data', (c) => (data += c));
      req.on('end', () => {
        const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Content-Type': 'application/json' };
        if (req.method === 'OPTIONS') return res.writeHead(204, cors).end();
        seen.push({ url: req.url!, auth: req.headers.authorization, body: data ? JSON.parse(data) : undefined });
        if (req.url === '/api/tavelo/video-generator/render-full') {
          if (script === 'refused') return res.writeHead(500, cors).end(JSON.stringify({ error: 'quota used up' }));
          return res.writeHead(200, cors).end(JSON.stringify(script === 'no-job' ? {} : { jobId: 'job 1' }));
        }
        if (req.url === '/api/tavelo/video-generator/render-status/job%201') {
          polls++;
          if (polls === 1) return res.writeHead(503, cors).end('{}');
          if (polls === 2) return res.writeHead(200, cors).end(JSON.stringify({ status: 'processing', progress: 10 }));
          if (script === 'fail') return res.writeHead(200, cors).end(JSON.stringify({ status: 'failed' }));
          return res.writeHead(200, cors).end(JSON.stringify({ status: 'completed', videoUrl: base + '/video.mp4' }));
        }
        if (req.url === '/video.mp4') return res.writeHead(200, { ...cors, 'Content-Type': 'video/mp4' }).end('MP4DATA');
        res.writeHead(404, cors).end('{}');
      });
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    base = 'http://127.0.0.1:' + (server.address() as { port: number }).port;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  async function render(kind: typeof script) {
    script = kind;
    polls = 0;
    seen.length = 0;
    const { page } = await h.open();
    return page.evaluate(async (baseUrl) => {
      const { fennickExport: ex } = window as unknown as ExportPageWindow;
      ex.setCloudRenderClient({ getApiBaseUrl: () => baseUrl, getIdToken: async () => 'id-token', uploadTempMedia: async () => ({ url: baseUrl + '/up.mp3' }) });
      const percents: number[] = [];
      const downloads: { name: string; text: string }[] = [];
      try {
        await ex.runCloudRender({
          scenes: [{ scene_id: 'a' }, { scene_id: 'b', image_url: '/i.png' }],
          project: { video_url: 'https://v/project.mp4' },
          visualStyle: 'learn_language',
          audioUrl: 'https://a/voice.mp3',
          body: { aspectRatio: '9:16', audioUrl: 'https://a/voice.mp3' },
          fileName: 'Clip.mp4',
          onProgress: (p) => percents.push(p),
          download: (blob, name) => void blob.text().then((text) => downloads.push({ name, text })),
          pollMs: 1,
          maxPolls: 5,
        });
        await new Promise((r) => setTimeout(r, 50));
        return { ok: true, percents, downloads };
      } catch (e) {
        return { ok: false, error: (e as Error).message };
      }
    }, base);
  }

  it('starts the job, polls past a failed poll, downloads the video', async () => {
    const r = await render('ok');
    expect(r).toMatchObject({ ok: true, downloads: [{ name: 'Clip.mp4', text: 'MP4DATA' }] });
    expect(r.percents).toEqual(expect.arrayContaining([30, 100]));
    const start = seen[0]!;
    expect(start.auth).toBe('Bearer id-token');
    expect(start.body).toMatchObject({ aspectRatio: '9:16', visualStyle: 'learn_language', audioUrl: 'https://a/voice.mp3' });
    const scenes = start.body!.scenes as Record<string, unknown>[];
    expect(scenes.map((s) => [s.video_url, s.bg_image_url])).toEqual([['https://v/project.mp4', undefined], [undefined, '/i.png']]);
  });

  it.each([
    ['refused', 'quota used up'],
    ['no-job', 'No job ID returned from render service'],
    ['fail', 'Lỗi xử lý render video trên máy chủ'],
  ] as const)('%s', async (kind, error) => {
    expect(await render(kind)).toEqual({ ok: false, error });
  });
});

describe('export dialog and progress window', () => {
  const base = {
    isOpen: true,
    audioTracks: [],
    selectedAudioUrl: '',
    aspectRatio: '16:9',
    resolution: 'original',
    bgColor: '#FAF7EF',
    isDesktop: true,
  };
  const spies = ['onClose', 'onStartExport', 'onSelectAudio', 'onAspectRatioChange', 'onResolutionChange', 'onBgColorChange', 'onEngineChange'];

  it('a plain profile exports "original" at 1080p; paper colours only for whiteboards', async () => {
    const m = await h.mount('ExportDialog', { ...base, visualStyle: 'whiteboard' }, { spies, stored: { fennick_lang: 'en' } });
    const { page } = m;
    expect(await page.getByRole('radio', { name: 'Original' }).count()).toBe(0);
    expect(await page.getByRole('radio', { name: '16:9 ★' }).count()).toBe(1);
    await page.getByRole('radio', { name: /Dark Navy/ }).click();
    await page.getByRole('button', { name: /^Export / }).click();
    const calls = await m.calls();
    expect(calls.find((c) => c.name === 'onBgColorChange')?.args).toEqual(['#0F172A']);
    expect(calls.find((c) => c.name === 'onStartExport')?.args).toEqual(['', '16:9', '#FAF7EF', 'local', '1080p', 'ffmpeg']);

    await m.update({ ...base, visualStyle: 'movie_short' });
    expect(await page.getByRole('radio', { name: 'Original' }).getAttribute('aria-checked')).toBe('true');
    expect(await page.getByRole('radio', { name: /Dark Navy/ }).count()).toBe(0);
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect((await m.calls()).map((c) => c.name)).toContain('onClose');
  });

  it('the progress window shows the time left once it can tell', async () => {
    const m = await h.mount('ExportProgressModal', { isOpen: true, percent: 25, status: '', elapsedSec: 10 }, { stored: { fennick_lang: 'en' } });
    const text = await m.page.getByRole('dialog').innerText();
    expect(text).toContain('Exporting Video');
    expect(text).toContain('Drawing every frame...');
    expect(text).toMatch(/Elapsed 0:10/);
    expect(text).toMatch(/About 0:30 left/);
    expect(text).toContain('25%');
    expect(await m.page.getByRole('button').count()).toBe(0);
  });
});
