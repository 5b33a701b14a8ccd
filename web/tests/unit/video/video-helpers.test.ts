import { afterEach, describe, expect, it, vi } from 'vitest';
import { rememberPersistedMedia } from '@/project';
import { resetPersistedMediaForTests } from '@/project/media';
import { applyHookVideo, buildHookVideoSceneCode } from '@/video/hook-video';
import { proxyPathFor, proxySourcePath, requestPlaybackProxy, resetPlaybackProxiesForTests, swapWhenPaused } from '@/video/proxy-service';
import { isImageOrAudioUrl, resolveSceneVideoSource, sceneVideoSource } from '@/video/scene-source';
import { gradedCanvasSize, needsAnonymousCors } from '@/video/LutVideoRenderer';
import { installFakeShell } from '../fake-shell';

describe('scene video source', () => {
  it.each([
    ['data:image/png;base64,xx', true], ['data:audio/wav;base64,xx', true], ['/a/b.JPG?x=1', true],
    ['https://x/a%2Fb.mp3#t', true], ['/a/b.heic', true], ['/a/clip.mp4', false], ['blob:http://x/1', false], ['', false],
  ])('isImageOrAudioUrl(%s) = %s', (url, expected) => {
    expect(isImageOrAudioUrl(url)).toBe(expected);
  });

  it.each([
    ['an image in video_url and a .webm url takes the .webm', { video_url: '/p/a.png', url: 'https://x/v.WEBM?sig=1' }, 'f.mp4', 'https://x/v.WEBM?sig=1'],
    ['the first video field in order', { local_media_path: '/m.mov', video_url: '/v.mp4' }, null, '/m.mov'],
    ['blank fields are passed over', { local_video_path: '  ', mp4_url: '/x.mp4' }, null, '/x.mp4'],
    ['image url without a video name falls back', { image_url: '/a.png' }, '/f.mp4', '/f.mp4'],
    ['generated scenes take no fallback', { code: 'x' }, '/f.mp4', null],
    ['spec scenes take no fallback', { render_spec: {} }, '/f.mp4', null],
    ['an image fallback is none', {}, '/f.png', null],
  ])('%s', (_n, scene, fallback, expected) => {
    expect(sceneVideoSource(scene, fallback)).toBe(expected);
  });

  it('says whether the source was inherited', () => {
    expect(resolveSceneVideoSource({ video_url: '/v.mp4' }, '/f.mp4')).toEqual({ source: '/v.mp4', inherited: false });
    expect(resolveSceneVideoSource({}, '/f.mp4')).toEqual({ source: '/f.mp4', inherited: true });
    expect(resolveSceneVideoSource({}, null)).toEqual({ source: null, inherited: false });
  });
});

describe('proxy paths', () => {
  it.each([
    ['/Users/me/clip.mov', '/Users/me/clip_proxy_720p.mov'],
    ['/Users/me/clip.MP4', '/Users/me/clip_proxy_720p.MP4'],
    ['/Users/me/a.b/clip.mp4', '/Users/me/a.b/clip_proxy_720p.mp4'],
    // the extension comes from the last component only: no name extension means no safe proxy name
    ['/Users/me.v2/clip', null],
    ['/Users/me/.hidden', null],
    ['/Users/me/clip.', '/Users/me/clip_proxy_720p.'],
  ])('%s -> %s', (source, proxy) => {
    expect(proxyPathFor(source)).toBe(proxy);
  });

  it('finds the source path from the persisted copy or the asset URL', () => {
    rememberPersistedMedia('p', 'blob:http://x/1', '//Users/me/a.mp4', 'asset://localhost/%2FUsers%2Fme%2Fa.mp4');
    expect(proxySourcePath('blob:http://x/1')).toBe('/Users/me/a.mp4');
    expect(proxySourcePath('asset://localhost/%2F%2FUsers%2Fme%2Fb.mov')).toBe('/Users/me/b.mov');
    expect(proxySourcePath('blob:http://x/unknown')).toBeNull();
    expect(proxySourcePath('https://x/v.mp4')).toBeNull();
    resetPersistedMediaForTests();
  });
});

describe('requestPlaybackProxy', () => {
  afterEach(() => resetPlaybackProxiesForTests());
  const SRC = 'asset://localhost/%2FUsers%2Fme%2Fclip.mov';

  it('is none outside the desktop', async () => {
    expect(await requestPlaybackProxy('studio', 'preview', SRC)).toBeNull();
  });

  it('asks once, shares the request in flight and caches the answer by source', async () => {
    let release!: (v: string) => void;
    const shell = installFakeShell({
      generate_playback_proxy: () => new Promise<string>((r) => (release = r)),
    });
    const a = requestPlaybackProxy('studio', 'preview', SRC);
    const b = requestPlaybackProxy('studio', 'preview', SRC);
    await Promise.resolve();
    release('//Users/me/clip_proxy_720p.mov');
    expect(await a).toBe('asset://localhost/' + encodeURIComponent('/Users/me/clip_proxy_720p.mov'));
    expect(await b).toBe(await a);
    expect(await requestPlaybackProxy('other', 'x', SRC)).toBe(await a);
    expect(shell.calls).toEqual([
      { cmd: 'generate_playback_proxy', args: { inputPath: '/Users/me/clip.mov', outputProxyPath: '/Users/me/clip_proxy_720p.mov' } },
    ]);
  });

  it('answers none on failure and tries again later; never names the source as output', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    let fail = true;
    const shell = installFakeShell({
      generate_playback_proxy: () => (fail ? Promise.reject('ffmpeg failed') : '/Users/me/clip_proxy_720p.mov'),
    });
    expect(await requestPlaybackProxy('studio', 'preview', SRC)).toBeNull();
    expect(warn.mock.calls[0]?.[0]).toBe('Background proxy skipped');
    fail = false;
    expect(await requestPlaybackProxy('studio', 'preview', SRC)).toContain('clip_proxy_720p.mov');
    expect(await requestPlaybackProxy('studio', 'preview', 'asset://localhost/%2FUsers%2Fme%2Fnoext')).toBeNull();
    expect(shell.calls).toHaveLength(2);
  });

  it('swaps at once when paused, else at the next pause', () => {
    const listeners = new Map<string, () => void>();
    const el = {
      paused: true,
      addEventListener: (n: string, f: () => void) => listeners.set(n, f),
      removeEventListener: (n: string) => listeners.delete(n),
    } as unknown as HTMLMediaElement;
    let swaps = 0;
    swapWhenPaused(el, () => swaps++);
    expect(swaps).toBe(1);
    (el as { paused: boolean }).paused = false;
    swapWhenPaused(el, () => swaps++);
    expect(swaps).toBe(1);
    listeners.get('pause')!();
    expect(swaps).toBe(2);
    expect(listeners.size).toBe(0);
  });
});

describe('graded element helpers', () => {
  it.each([
    [0, 0, [608, 1080]],
    [1920, 1080, [1080, 608]],
    [720, 1280, [608, 1080]],
    [640, 360, [640, 360]],
    [3, 1, [4, 2]],
  ])('canvas for %ix%i', (w, h, size) => {
    expect(gradedCanvasSize(w, h)).toEqual(size);
  });

  it.each([
    ['https://cdn.example/v.mp4', true], ['http://127.0.0.1:9/v.mp4', false], ['http://localhost/v.mp4', false],
    ['blob:https://x/1', false], ['asset://localhost/a', false], ['/Users/a.mp4', false],
  ])('cross-origin mode for %s: %s', (src, expected) => {
    expect(needsAnonymousCors(src)).toBe(expected);
  });
});

describe('hook video', () => {
  const hookCode = 'const hookVideoUrl = "{hook_video_url}";\nconst ok = hookVideoUrl.startsWith("http");\nreturn <video src={hookVideoUrl} />;';

  it('fills the first science scene: placeholder, constant and the widened test', () => {
    const out = applyHookVideo({ scene_id: 1, code: hookCode, hook_video_url: 'blob:http://x/9' }, 'Science_Explainer');
    expect(out.hookVideoUrl).toBe('blob:http://x/9');
    expect(out.code).toContain('const hookVideoUrl = "blob:http://x/9";');
    expect(out.code).toContain('hookVideoUrl.startsWith("blob:")');
    expect(out.code).not.toContain('{hook_video_url}');
  });

  it.each([
    ['another style', { scene_id: 1, code: 'x', video_url: '/v.mp4' }, 'news'],
    ['a later scene', { scene_id: 2, code: 'x', video_url: '/v.mp4' }, 'science'],
    ['no source', { scene_id: 1, code: 'x' }, 'science'],
  ])('does not apply for %s', (_n, scene, style) => {
    expect(applyHookVideo(scene, style)).toEqual({ code: 'x', hookVideoUrl: undefined });
  });

  it('replaces code without a video by the hook scene, sized and timed from the scene', () => {
    const out = applyHookVideo(
      { scene_id: '1', visual_style: 'stem_explainer', code: 'plain', video_url: '/v.mp4', duration_frames: 90, fps: 30, title: 'Say "hi"\nnow' },
      null,
      720,
      1280,
    );
    expect(out.code).toContain('const Scene_1 = () =>');
    expect(out.code).toContain('const DURATION = 3;');
    expect(out.code).toContain('const W = 720;');
    expect(out.code).toContain('const title = "Say \\"hi\\" now";');
    expect(out.code).toContain('"/v.mp4"');
  });

  it('builds the scene texts in either language with the defaults', () => {
    const vi = buildHookVideoSceneCode({ sceneId: 3 });
    expect(vi).toContain('HIỆN TƯỢNG KHOA HỌC');
    expect(vi).toContain('Quan sát hiện tượng thực tế');
    expect(vi).toContain('HIỆN TƯỢNG THỰC TẾ // HOOK');
    expect(vi).toContain('QUÉT CẤU TRÚC 3D [X-RAY ACTIVE]');
    expect(vi).toContain('const DURATION = 8;');
    expect(vi).toContain('const H = 1920;');
    const en = buildHookVideoSceneCode({ sceneId: 3, isVi: false, durationSec: 0.2, summary: 'x'.repeat(300) });
    expect(en).toContain('SCIENTIFIC PHENOMENON');
    expect(en).toContain('REAL PHENOMENON // HOOK');
    expect(en).toContain('3D TELEMETRY SCAN [ACTIVE]');
    expect(en).toContain('const DURATION = 1;');
    expect(en).toContain(`"${'x'.repeat(260)}"`);
  });
});
