// Pure drawing rules of the export frames, as tables.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  applyTextTransform,
  cachedTextLayout,
  backgroundImageAddress,
  clipAnimation,
  clipGradingFilter,
  clipMirrorColors,
  codeSceneImageUrls,
  DEFAULT_LANGUAGE_BACKGROUND_URL,
  elementAnimationState,
  elementImageAddress,
  elementKeys,
  fitBox,
  fitOrCoverRect,
  headlineLines,
  isEditorialLayerScene,
  localPathOf,
  mirrorPresetColors,
  needsCorsLoad,
  needsSeek,
  newsTexts,
  pickStyleFrameRenderer,
  PLACEHOLDER_NEWS_IMAGE_URL,
  resolvePlayableUrl,
  sceneNamesMedia,
  sceneKeys,
  showsBrandHeader,
  solidColorFromCss,
  speakerASpeaks,
  strobeFrame,
  typewriterSlice,
  textLayoutCacheSize,
  TEXT_LAYOUT_LIMIT,
} from '@/export/frames';

describe('text rules', () => {
  it.each([
    ['typewriter 40 % of 10 characters', typewriterSlice('abcdefghij', 0.4), 'abcd'],
    ['typewriter rounds up', typewriterSlice('abcdefghij', 0.41), 'abcde'],
    ['typewriter done', typewriterSlice('abc', 1), 'abc'],
    ['capitalize keeps accented letters inside a word', applyTextTransform('xin chào', 'capitalize'), 'Xin Chào'],
    ['capitalize an accented first letter', applyTextTransform('ăn ổi', 'capitalize'), 'Ăn Ổi'],
    ['uppercase', applyTextTransform('đẹp', 'uppercase'), 'ĐẸP'],
    ['no transform', applyTextTransform('Mixed', 'none'), 'Mixed'],
  ])('%s', (_name, got, want) => expect(got).toBe(want));

  it.each([
    ['#123456', '#123456'],
    ['rgba(1, 2, 3, 0.5)', 'rgba(1, 2, 3, 0.5)'],
    ['hsl(10, 20%, 30%)', 'hsl(10, 20%, 30%)'],
    ['linear-gradient(90deg, #FF0000 0%, #0000FF 100%)', '#FF0000'],
    ['radial-gradient(circle, rgb(1,2,3), #fff)', 'rgb(1,2,3)'],
    ['tomato', 'tomato'],
    ['none', 'FALLBACK'],
    ['transparent', 'FALLBACK'],
    ['var(--x)', 'FALLBACK'],
    ['', 'FALLBACK'],
  ])('solidColorFromCss(%j)', (value, want) => expect(solidColorFromCss(value, 'FALLBACK')).toBe(want));

  it('mirror presets: the named pair, the second preset by default, nothing for a clip without one', () => {
    expect(mirrorPresetColors('sunset', true)).toEqual(['#FF512F', '#F09819']);
    expect(mirrorPresetColors(undefined, true)).toEqual(['#00F2FE', '#0072FF']);
    expect(clipMirrorColors('sunset', '#FFFFFF')).toEqual(['#FF512F', '#F09819']);
    expect(clipMirrorColors('unknown', '#22C55E')).toBe('#22C55E');
    expect(clipMirrorColors('unknown', '#ffffff')).toEqual(['#00F2FE', '#0072FF']);
  });
});

describe('media boxes', () => {
  it('1:1 media on 1080 x 1920 is drawn inside a centred 1080 x 1080 box', () => {
    expect(fitBox(0, 0, 1080, 1920, null, '1:1')).toEqual({ x: 0, y: 420, w: 1080, h: 1080 });
    // a 16:9 source covering that box
    const r = fitOrCoverRect(1920, 1080, 0, 0, 1080, 1920, 'cover', 0, 0, 1, 1, null, '1:1');
    expect(r.h).toBeCloseTo(1080);
    expect(r.w).toBeCloseTo(1920);
    expect(r.y).toBeCloseTo(420);
  });

  it.each([
    ['height percent wins over aspect', fitBox(0, 0, 100, 200, 50, '1:1'), { x: 0, y: 50, w: 100, h: 100 }],
    ['16:9 in portrait', fitBox(0, 0, 1080, 1920, null, '16:9'), { x: 0, y: 656.25, w: 1080, h: 607.5 }],
    ['cover keeps the rectangle', fitBox(10, 20, 30, 40, null, 'cover'), { x: 10, y: 20, w: 30, h: 40 }],
    ['100 % is ignored', fitBox(0, 0, 30, 40, 100, null), { x: 0, y: 0, w: 30, h: 40 }],
  ])('%s', (_n, got, want) => expect(got).toEqual(want));

  it('contain fits, other modes stretch, position moves by the scale factor', () => {
    expect(fitOrCoverRect(200, 100, 0, 0, 100, 100, 'contain')).toEqual({ x: 0, y: 25, w: 100, h: 50 });
    expect(fitOrCoverRect(200, 100, 0, 0, 100, 100, 'fill', 10, -5, 1, 3)).toEqual({ x: 30, y: -15, w: 100, h: 100 });
  });
});

describe('animations', () => {
  const st = elementAnimationState;
  it.each([
    ['no animation', st(null, 0.1, 5), { opacity: 1, scale: 1, translateY: 0 }],
    ['fade in half way', st({ in: { type: 'fade', duration: 1 } }, 0.5, 5), { opacity: 0.75 }],
    ['slide-up at start', st({ in: { type: 'slide-up', duration: 1 } }, 0, 5), { opacity: 0, translateY: 60 }],
    ['in length capped at half the span', st({ in: { type: 'fade', duration: 4 } }, 1, 2), { opacity: 1 }],
    ['typewriter 40 %', st({ in: { name: 'typewriter', duration: 1 } }, 0.4, 5), { visibleRatio: 0.4 }],
    ['fade out half way', st({ out: { type: 'fade', duration: 1 } }, 4.5, 5), { opacity: 0.25 }],
    ['zoom-out at the end', st({ out: { type: 'zoom-out', duration: 1 } }, 5, 5), { opacity: 0, scale: 0.5 }],
    ['none is no animation', st({ in: { type: 'none' } }, 0, 5), { opacity: 1 }],
    ['pulse at a quarter turn', st({ loop: { type: 'pulse', speed: 1 } }, 0.25, 5), { scale: 1.06 }],
    ['float at a quarter turn', st({ loop: { type: 'float', speed: 1 } }, 0.25, 5), { translateY: 8 }],
  ])('%s', (_n, got, want) => {
    for (const [k, v] of Object.entries(want)) expect(got[k as keyof typeof got]).toBeCloseTo(v as number, 6);
  });

  it('pop overshoots past 1 before settling', () => {
    const mid = st({ in: { type: 'pop', duration: 1 } }, 0.7, 5);
    expect(mid.scale).toBeGreaterThan(1);
    expect(st({ in: { type: 'pop', duration: 1 } }, 1, 5).scale).toBe(1);
  });

  it.each([
    ['fade in half way', { start: 1, duration: 4, animation: { in: { type: 'fade', duration: 1 } } }, 1.5, { animAlpha: 0.875 }],
    ['pop at start', { start: 0, duration: 4, animation: { in: { type: 'pop' } } }, 0, { animScale: 0.3, animAlpha: 0 }],
    ['slide-up at start', { start: 0, duration: 4, animation: { in: { type: 'slide-up' } } }, 0, { animOffsetY: 80 }],
    ['slide-down out at the end', { start: 0, duration: 4, animation: { out: { type: 'slide-down' } } }, 4, { animOffsetY: 70, animAlpha: 0 }],
    ['float waits for the in length', { start: 0, duration: 4, animation: { loop: { type: 'float' } } }, 0.25, { animOffsetY: 0 }],
    ['float after it', { start: 0, duration: 4, animation: { loop: { type: 'float' } } }, 0.75, { animOffsetY: -10 }],
    ['unknown type', { start: 0, duration: 4, animation: { in: { type: 'spin' } } }, 0, { animScale: 1, animAlpha: 1 }],
  ])('clip %s', (_n, clip, t, want) => {
    const got = clipAnimation(clip, t);
    for (const [k, v] of Object.entries(want)) expect(got[k as keyof typeof got]).toBeCloseTo(v as number, 6);
  });
});

describe('video pool and timeline grading', () => {
  it.each([
    [0.03, false, false],
    [0.05, false, true],
    [0.05, true, false],
  ])('%f s off, seeking %s: seek %s', (off, seeking, want) => expect(needsSeek(1, 1 + off, seeking)).toBe(want));

  it.each([
    [{}, ''],
    [{ brightness: 10, exposure: 5 }, 'brightness(114%)'],
    [{ contrast: -95 }, 'contrast(10%)'],
    [{ saturation: -80 }, 'saturate(0%)'],
    [{ temperature: 200 }, 'sepia(45%)'],
    [{ temperature: -50, tint: 8 }, 'hue-rotate(-15deg) hue-rotate(2deg)'],
  ])('clip grading %j', (g, want) => expect(clipGradingFilter(g)).toBe(want));
});

describe('style renderers', () => {
  it.each([
    ['', false, 'plain media'],
    ['Learn_Language_Korean', false, 'language lesson'],
    ['learn_language_en', true, 'language lesson'],
    ['news_short', false, 'news'],
    ['news_short', true, 'movie short'],
    ['video_news_60s_vn', false, 'news'],
    ['  STROBE_TEASER ', false, 'strobe teaser'],
    ['menu_showcase', false, 'cinematic showcase'],
    ['veo_ads', false, 'generated-video ad'],
    ['business_ads', false, 'product ad'],
    ['doodle', false, 'doodle'],
    ['whiteboard', false, 'whiteboard'],
    ['mascot', false, 'plain media'],
    ['apple_modern_motion', false, 'modern motion'],
    ['dialogue_scene_two', false, 'dialogue'],
    ['dialogue', false, 'dialogue'],
    ['music_video_studio', false, 'music video'],
    ['science_explainer', false, 'plain media'],
  ])('%j (movie blur %s) -> %s', (style, blur, name) => expect(pickStyleFrameRenderer(style, blur).name).toBe(name));

  it('strobe teaser: READY? flickers by the tenth of a second', () => {
    expect(strobeFrame([], 3.25)).toEqual({ word: 'READY?', background: '#FFFFFF', text: '#08080C' });
    expect(strobeFrame([], 3.35)).toEqual({ word: 'READY?', background: '#08080C', text: '#FFFFFF' });
    expect(strobeFrame([], 1.5)).toEqual({ word: 'YOU', background: '#08080C', text: '#FFFFFF' });
    expect(strobeFrame(['a', 'b'], 6)).toMatchObject({ word: 'B' });
  });

  it('news headline: one line when it fits, else balanced over two, else wrapped', () => {
    const measure = (t: string) => t.length * 10;
    expect(headlineLines('GIÁ VÀNG', 200, measure)).toEqual(['GIÁ VÀNG']);
    expect(headlineLines('ONE TWO THREE FOUR FIVE SIX', 200, measure)).toEqual(['ONE TWO THREE', 'FOUR FIVE SIX']);
    expect(headlineLines('AAAA BBBB CCCC DDDD EEEE FFFF GGGG', 100, measure)).toEqual(['AAAA BBBB', 'CCCC DDDD', 'EEEE FFFF', 'GGGG']);
  });

  it.each([
    [{ title: 'Scene 3', hook_text: 'hook' }, {}, 'HOOK'],
    [{ title: 'Lãi suất giảm' }, {}, 'LÃI SUẤT GIẢM'],
    [{ headline: '', title: 'x' }, {}, ''],
    [{ title: 'Bản Tin Thời Sự #2' }, { headline_text: 'tp' }, 'TP'],
  ])('news headline of %j', (sc, tp, want) => expect(newsTexts(sc, tp).headline).toBe(want));

  it('news badge: scene text, template text, else the domain', () => {
    expect(newsTexts({ source_domain: 'vnexpress.net' }, {}).badge).toBe('TIN MỚI TỪ VNEXPRESS.NET');
    expect(newsTexts({ source_badge_text: 'X' }, { source_badge_text: 'Y' }).badge).toBe('X');
    expect(newsTexts({}, { source_badge_text: 'Y' }).badge).toBe('Y');
  });

  it.each([
    ['LISTENING', 'Listen & Learn', undefined, false],
    ['Listening', 'listen & learn', true, true],
    ['HSK', 'Fennick', undefined, true],
    ['', 'Fennick', true, false],
  ])('brand header %s / %s forced %s: %s', (p, n, f, want) => expect(showsBrandHeader(p, n, f)).toBe(want));

  it('dialogue: A speaks in the first and third quarters', () => {
    expect([0, 0.3, 0.6, 0.9].map(speakerASpeaks)).toEqual([true, false, true, false]);
  });
});

describe('asset addresses', () => {
  const input = { scenes: [], visualStyle: 'learn_language_video' };
  it.each([
    ['news without a picture gets the placeholder', { visual_style: 'breaking_news_vn' }, PLACEHOLDER_NEWS_IMAGE_URL],
    ['language without a picture gets the default background', { visual_style: 'learn_language_ko' }, DEFAULT_LANGUAGE_BACKGROUND_URL],
    ['language reads bg fields first', { visual_style: 'listen_learn', image_url: '/i.png', bg_url: '/b.png' }, '/b.png'],
    ['others read image fields first', { visual_style: 'doodle', bg_url: '/b.png', crawled_image: '/c.png' }, '/c.png'],
    ['others without anything', { visual_style: 'doodle' }, null],
    ['product images by index', { visual_style: 'business_ads', product_images: ['/p0.png'] }, '/p0.png'],
  ])('%s', (_n, scene, want) => expect(backgroundImageAddress(scene, 0, input, [])).toBe(want));

  it.each([
    [{ type: 'image', content: 'logo.png' }, 'logo.png'],
    [{ type: 'text', content: 'Xin chào' }, null],
    [{ type: 'text', content: 'https://x/y.png' }, 'https://x/y.png'],
    [{ type: 'sticker', sticker_url: 'C:\\s.png' }, 'C:\\s.png'],
  ])('element picture of %j', (el, want) => expect(elementImageAddress(el)).toBe(want));

  it('scene and element keys', () => {
    expect(sceneKeys({ scene_id: 'a' }, 2)).toEqual(['scene_a', 'a', 'idx_2', '2']);
    expect(sceneKeys({}, 2)).toEqual(['scene_2', '2', 'idx_2', '2']);
    expect(elementKeys({ scene_id: 7 }, 1, 3)).toEqual(['el_7_3', '7_3', 'el_idx_1_3', '1_3']);
  });

  it('playable URLs and local paths outside the desktop', () => {
    expect(resolvePlayableUrl('https://a/b.mp4')).toBe('https://a/b.mp4');
    expect(resolvePlayableUrl('file:///tmp/a.mp4')).toBe('/tmp/a.mp4');
    expect(localPathOf('asset://localhost/%2Ftmp%2Fa%20b.png')).toBe('/tmp/a b.png');
    expect(localPathOf('http://asset.localhost/Users/x.png')).toBe('/Users/x.png');
    expect(localPathOf('https://a/b.png')).toBeNull();
  });

  it('code scenes: pictures named in the code and asset_urls, once each', () => {
    const code = 'const a = "https://cdn.x/a.png"; <img src="https://cdn.x/b.JPG?x=1" /> "http://no/c.png" "https://cdn.x/a.png"';
    expect(codeSceneImageUrls({ code, asset_urls: ['https://cdn.x/d.webp'] })).toEqual(['https://cdn.x/a.png', 'https://cdn.x/b.JPG', 'https://cdn.x/d.webp']);
  });

  it.each([
    ['the asset address the code names', 'asset://localhost/%2Fp%2Fmedia%2Fa%20b.png', true],
    ['a file the code names by its path', 'asset://localhost/%2Fp%2Fmedia%2Fplain.png', true],
    ['the hook video named outside the code', 'https://cdn.x/hook.mp4', true],
    ['a file the code does not name', 'asset://localhost/%2Fhome%2Fu%2Fprivate.png', false],
    ['the start of a named address', 'asset://localhost/%2Fp%2Fmedia%2Fa', false],
    ['a remote picture the code does not name', 'https://elsewhere.x/a.png', false],
  ])('code scene media: %s', (_n, url, want) => {
    const code = '<img src="asset://localhost/%2Fp%2Fmedia%2Fa%20b.png" /> const p = "/p/media/plain.png";';
    expect(sceneNamesMedia(url, code, ['https://cdn.x/hook.mp4'])).toBe(want);
  });

  it('editorial layer scenes need all three markers', () => {
    const all = 'russia-editorial-v3-mixed-camera-20261023 data-camera={CONFIG.direction} data-asset={key}';
    expect(isEditorialLayerScene(all)).toBe(true);
    expect(isEditorialLayerScene(all.replace('data-asset={key}', ''))).toBe(false);
  });
});

describe('cross-origin video loads', () => {
  it.each([
    ['https://cdn.x/v.mp4', 'https://cdn.x/v.mp4', 'vantrel://localhost', true],
    // a service on this machine is another origin than the desktop page's
    ['http://127.0.0.1:5123/media/v.mp4', 'http://127.0.0.1:5123/media/v.mp4', 'vantrel://localhost', true],
    ['http://localhost:3000/v.mp4', 'http://localhost:3000/v.mp4', 'http://localhost:3000', false],
    ['asset://localhost/%2Ftmp%2Fv.mp4', 'asset://localhost/%2Ftmp%2Fv.mp4', 'vantrel://localhost', false],
    ['asset://localhost/%2Ftmp%2Fv.mp4', 'http://127.0.0.1:40123/secret/%2Ftmp%2Fv.mp4', 'vantrel://localhost', true],
    ['blob:http://x/1', 'blob:http://x/1', 'http://x', false],
  ])('%s served as %s on %s: %s', (url, served, origin, want) => expect(needsCorsLoad(url, served, origin)).toBe(want));
});

describe('element text layouts', () => {
  afterEach(() => vi.unstubAllGlobals());
  // a monospaced fake: 10 px a character, so a 100 px width holds ten
  const fake = () => {
    const ctx = { font: 'bold 20px "Outfit"', calls: 0, measureText: (t: string) => (ctx.calls++, { width: t.length * 10 }) as TextMetrics };
    return ctx;
  };

  it.each([
    ['wrapped at the width', 'aaa bbb ccc dddd', 100, true, ['aaa bbb', 'ccc dddd'], [70, 80]],
    ['explicit lines kept without a width', 'one line\nand another one', 50, false, ['one line', 'and another one'], [80, 150]],
    ['explicit lines each wrapped with a width', 'aa bb\ncc', 30, true, ['aa', 'bb', 'cc'], [20, 20, 20]],
  ])('%s, measured once for every later frame', (_n, text, width, hasWidth, lines, widths) => {
    const ctx = fake();
    const first = cachedTextLayout(ctx as never, text, width, hasWidth);
    expect(first).toEqual({ lines, widths });
    const calls = ctx.calls;
    expect(cachedTextLayout(ctx as never, text, width, hasWidth)).toEqual(first);
    expect(ctx.calls).toBe(calls);
    // another font, width or text is laid out again
    ctx.font = 'bold 22px "Outfit"';
    cachedTextLayout(ctx as never, text, width, hasWidth);
    cachedTextLayout(ctx as never, text, width + 1, hasWidth);
    cachedTextLayout(ctx as never, text + 'x', width, hasWidth);
    expect(ctx.calls).toBeGreaterThan(calls + 2);
  });

  it('keeps no layout while its faces are still loading, and stays bounded', () => {
    let loaded = false;
    vi.stubGlobal('document', { fonts: { check: () => loaded } });
    const ctx = fake();
    cachedTextLayout(ctx as never, 'still loading', 500, true);
    const calls = ctx.calls;
    cachedTextLayout(ctx as never, 'still loading', 500, true);
    expect(ctx.calls).toBeGreaterThan(calls);
    loaded = true;
    for (let i = 0; i <= TEXT_LAYOUT_LIMIT + 10; i++) cachedTextLayout(ctx as never, 'text ' + i, 500, true);
    expect(textLayoutCacheSize()).toBeLessThanOrEqual(TEXT_LAYOUT_LIMIT);
    expect(textLayoutCacheSize()).toBeGreaterThan(0);
  });
});
