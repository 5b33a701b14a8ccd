import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  BUNDLED_FONTS,
  CLEAN_CAPTION_PRESETS,
  CaptionPresetCatalog,
  FontCatalog,
  GRADIENT_BARS,
  STICKERS,
  TEXT_STYLE_PRESETS,
  activeCleanSegmentIndex,
  activeLayeredSegmentIndex,
  cachedExportLines,
  balancedLines,
  bundledFaces,
  captionText,
  charsPerLine,
  cleanSegmentWords,
  clearMeasureCache,
  exportChunk,
  isCleanCaptionPreset,
  keyWordPaint,
  layeredSegmentWords,
  LINE_SPLIT_LIMIT,
  lineSplitCacheSize,
  measureCacheSize,
  measureTextCached,
  previewChunk,
  splitExportLines,
  verticalPercent,
  walkTalkChunks,
  windowStartLine,
} from '@/captions';

describe('caption catalogues', () => {
  it('lists 20 presets in order; the nine with a group are the clean ones', () => {
    expect(CaptionPresetCatalog.map((p) => p.id)).toEqual([
      'editorial_walk_talk', 'see_through_glass', 'rolling_shadowing', 'karaoke_glow', 'spring_bounce', 'clean_sentence_text',
      'clean_white', 'clean_black', 'block_white_on_black', 'block_black_on_white', 'lyric_slide_left', 'random_size_scatter',
      'gradient_wave', 'comic_slant', 'cyberpunk_neon', 'pill_badge', 'minimal_bar', 'fashion_serif', 'news_flash', 'typewriter_cursor',
    ]);
    const grouped = CaptionPresetCatalog.filter((p) => p.group).map((p) => p.id);
    expect(new Set(grouped)).toEqual(new Set(CLEAN_CAPTION_PRESETS));
    expect(grouped.every(isCleanCaptionPreset)).toBe(true);
    expect(isCleanCaptionPreset('news_flash')).toBe(false);
    expect(CaptionPresetCatalog.find((p) => p.id === 'karaoke_glow')!.description).toBe('Đổi màu đúng từ đang đọc, chữ đứng yên, không bóng');
    expect(CaptionPresetCatalog.find((p) => p.id === 'minimal_bar')).toMatchObject({ label: 'News Lower Third', group: 'Tin tức' });
  });

  it('has 27 fonts with quoted family texts and tags; every packaged face file exists', () => {
    expect(FontCatalog).toHaveLength(27);
    expect(FontCatalog[0]).toEqual({
      id: 'montserrat', name: 'Montserrat (Chữ Gương Chuẩn)', fontFamily: '"Montserrat", sans-serif', category: 'sans', isVietnameseSupported: true, tag: '🇻🇳 Tiếng Việt',
    });
    expect(FontCatalog.filter((f) => f.isVietnameseSupported)).toHaveLength(18);
    expect(FontCatalog.find((f) => f.id === 'pixelify-sans')).toMatchObject({ fontFamily: '"Pixelify Sans", sans-serif', tag: '[EN]' });
    // every catalogue font but Rubik Scribble is bundled
    const bundled = new Set(BUNDLED_FONTS.map((f) => f.family));
    expect(FontCatalog.filter((f) => !bundled.has(/^"([^"]+)"/.exec(f.fontFamily)![1]!)).map((f) => f.id)).toEqual(['rubik-scribble']);
    const pkgDir = path.resolve(__dirname, '../../../node_modules/@fontsource');
    const pkg = new Map(BUNDLED_FONTS.map((f) => [f.family, f.pkg]));
    const missing = bundledFaces().filter((f) => !fs.existsSync(path.join(pkgDir, pkg.get(f.family)!, 'files', f.file)));
    expect(missing).toEqual([]);
  });

  it('has the stickers, text style presets and gradient bars', () => {
    expect(STICKERS).toHaveLength(20);
    expect(new Set(STICKERS.map((s) => s.category))).toEqual(new Set(['badges', 'social', 'arrows', 'reaction']));
    expect(TEXT_STYLE_PRESETS).toHaveLength(20);
    const mirrors = TEXT_STYLE_PRESETS.filter((p) => p.category === 'mirror');
    expect(mirrors).toHaveLength(9);
    expect(mirrors.every((p) => p.isMirrorGlass && p.style.fontSize === 54 && p.style.fontWeight === 900 && p.animation.in.type === 'pop' && p.animation.in.duration === 0.35)).toBe(true);
    expect(TEXT_STYLE_PRESETS.find((p) => p.id === 'preset_mirror_gold')).toMatchObject({ mirrorGlassStyle: 'gold_specular', style: { gradient: { colors: ['#FFD700', '#FF8C00'] } } });
    expect(GRADIENT_BARS.map((b) => [b.id, b.color, b.opacity, b.heightPercent])).toEqual([
      ['grad_dark_slate', '#0F172A', 0.9, 35], ['grad_breaking_red', '#991B1B', 0.9, 35], ['grad_navy_blue', '#1E3A8A', 0.9, 35],
      ['grad_deep_purple', '#581C87', 0.85, 35], ['grad_emerald_green', '#065F46', 0.88, 35],
    ]);
  });
});

describe('segment visibility', () => {
  const list = [
    { start: 0, end: 1, text: 'a' },
    { start: 1.3, end: 2, text: 'b' },
    { start: 5, end: 6, text: 'c' },
  ];
  it.each([
    [0.5, 0, 0],
    [1.2, 0, 0], // held after its end: the next starts at 1.3
    [1.3, 1, 0], // the next one took over (the layered span includes its last instant)
    [1.35, 1, 1],
    [2.55, 1, 1], // held up to end + 0.6
    [2.6, -1, 1], // clean rule ends before end + 0.6, the layered one includes it
    [2.7, -1, -1],
    [4.9, -1, -1],
    [6.59, 2, 2],
  ])('at %f s the clean rule shows %i and the layered rule %i', (t, clean, layered) => {
    expect(activeCleanSegmentIndex(list, t)).toBe(clean);
    expect(activeLayeredSegmentIndex(list, t)).toBe(layered);
  });

  it('starts a layered caption at its first word when the segment claims 0 s', () => {
    const s = [{ start: 0, end: 2, text: 'hi there', words: [{ word: 'hi', start: 0.5, end: 1 }, { word: 'there', start: 1, end: 2 }] }];
    expect(activeLayeredSegmentIndex(s, 0.4)).toBe(-1);
    expect(activeLayeredSegmentIndex(s, 0.45)).toBe(0);
  });
});

describe('words of a segment', () => {
  it('uses the word times when they spell the text, else splits evenly', () => {
    const words = [{ word: 'Hello', start: 1, end: 1.2 }, { word: 'World', start: 1.5, end: 3 }];
    expect(cleanSegmentWords({ start: 1, end: 3, text: '[Anna]: hello world', words })).toEqual([
      { word: 'Hello', start: 1, end: 1.2 },
      { word: 'World', start: 1.5, end: 3 },
    ]);
    // a word changed by the user: equal shares of the segment
    expect(cleanSegmentWords({ start: 1, end: 3, text: 'hello there', words })).toEqual([
      { word: 'hello', start: 1, end: 2 },
      { word: 'there', start: 2, end: 3 },
    ]);
    expect(captionText({ text: '[Speaker 1] :  Xin chào' })).toBe('Xin chào');
  });

  it('splits Chinese and Japanese into single characters with equal shares', () => {
    const w = cleanSegmentWords({ start: 2, end: 4, text: '你好世界' });
    expect(w.map((x) => x.word)).toEqual(['你', '好', '世', '界']);
    expect(w.map((x) => [x.start, x.end])).toEqual([[2, 2.5], [2.5, 3], [3, 3.5], [3.5, 4]]);
    expect(cleanSegmentWords({ start: 0, end: 1, text: 'カタカナ' })).toHaveLength(4);
  });

  it.each([
    ['uppercase', false, ['ĐÂY LÀ']],
    ['capitalize', false, ['Đây Là']],
    ['none', true, ['ĐÂY LÀ']],
  ])('applies %s (comic upper-casing: %s)', (transform, upper, expected) => {
    expect([cleanSegmentWords({ start: 0, end: 1, text: 'đây là' }, transform, upper).map((w) => w.word).join(' ')]).toEqual(expected);
  });

  it('layered words drop bracket tags and fall back to shares of at least 0.2 s', () => {
    const s = { start: 1, end: 1.05, text: 'go now [music]', words: [{ word: 'go', start: 1, end: 1.02 }, { word: 'now', start: 1.02, end: 1.05 }, { word: '[music]', start: 1.05, end: 1.05 }] };
    expect(layeredSegmentWords(s).map((w) => w.word)).toEqual(['go', 'now']);
    expect(layeredSegmentWords({ start: 1, end: 1.05, text: 'a b' })).toEqual([
      { word: 'a', start: 1, end: 1.1 },
      { word: 'b', start: 1.1, end: 1.2 },
    ]);
  });
});

describe('painter lines and positions', () => {
  const line = (...spans: [number, number][]) => spans.map(([start, end]) => ({ start, end }));
  const lines = [line([0, 1]), line([1, 2]), line([2, 3]), line([3, 4]), line([4, 5])];
  it.each([
    [0.5, 0],
    [1.5, 0],
    [2.5, 2],
    [3.5, 2], // the active word on line 3: lines 2 and 3 shown
    [4.5, 4],
    [9, 4], // nothing active: the last line with a started word
  ])('at %f s the window starts at line %i', (t, first) => {
    expect(windowStartLine(lines, t)).toBe(first);
  });

  it.each([
    ['top', 82, 16],
    ['middle', 82, 50],
    ['bottom', 56, 82],
    ['70%', 82, 70],
    [120, 82, 95],
    ['2', 82, 5],
    ['center', 82, 82],
    ['nowhere', 56, 56],
    [undefined, 82, 82],
  ])('vertical position %s (default %i) is %i %%', (value, fallback, expected) => {
    expect(verticalPercent(value, fallback)).toBe(expected);
  });
  it('takes "center" as the middle in the export', () => expect(verticalPercent('center', 70, true)).toBe(50));
});

describe('layered line balancing', () => {
  it('splits 30 characters at U = 22 into two balanced lines, breaking after punctuation', () => {
    const text = 'Hôm nay trời, đẹp lắm đó bạn à'.split(' ');
    expect(text.join(' ').length).toBe(30);
    expect(balancedLines(text, 22).map((l) => l.join(' '))).toEqual(['Hôm nay trời,', 'đẹp lắm đó bạn à']);
    // without the comma the closer split wins
    expect(balancedLines('Hôm nay trời đẹp lắm đó bạn à'.split(' '), 22).map((l) => l.join(' '))).toEqual(['Hôm nay trời đẹp', 'lắm đó bạn à']);
  });
  it('keeps short texts and texts of four words whole', () => {
    expect(balancedLines(['a', 'b', 'c'], 22)).toEqual([['a', 'b', 'c']]);
    expect(balancedLines(['supercalifragilistic', 'expialidocious', 'wonderful', 'words'], 22)).toHaveLength(1);
  });
  it('counts characters per line from the design width', () => {
    expect(charsPerLine(360, 28)).toBe(22);
    expect(charsPerLine(640, 20)).toBe(51);
  });
});

describe('walk-and-talk chunks', () => {
  const words = (n: number) => Array.from({ length: n }, (_, i) => ({ word: `w${i}`, start: i, end: i + 1 }));
  it.each([
    [11, [[4, 1], [3, 4], [3, 2], [1, 3]]],
    [7, [[4, 1], [3, 4]]],
    [6, [[4, 1], [2, 3]]],
    [3, [[3, 2]]],
  ])('%i words make chunks %j', (n, expected) => {
    expect(walkTalkChunks(words(n)).map((c) => [c.words.length, c.layout])).toEqual(expected);
  });
  it('picks the shown chunk by the preview and export rules', () => {
    const chunks = walkTalkChunks(words(7)); // [0,4) and [4,7)
    expect(previewChunk(chunks, 4.1)!.index).toBe(0); // the first one's span widened by 0.15 s
    expect(previewChunk(chunks, 4.2)!.index).toBe(1);
    expect(exportChunk(chunks, 3.99)!.index).toBe(0);
    expect(exportChunk(chunks, 4)!.index).toBe(1);
    expect(previewChunk(chunks, 20)!.index).toBe(1);
  });
  it('colours key words by their own colour, the highlight, else the chunk gradient', () => {
    expect(keyWordPaint({ color: '#123456' }, '#FF0000', 0)).toBe('#123456');
    expect(keyWordPaint({ color: 'auto' }, '#FF0000', 0)).toBe('#FF0000');
    expect(keyWordPaint({}, 'dynamic', 2)).toBe('linear-gradient(135deg, #FF512F 0%, #F09819 100%)');
  });
});

describe('measureTextCached', () => {
  it('measures once per font and text, and the 10,001st entry empties the cache', () => {
    clearMeasureCache();
    let calls = 0;
    const ctx = { font: '800 20px Inter', measureText: (t: string) => (calls++, { width: t.length * 10 }) as TextMetrics };
    expect(measureTextCached(ctx, 'abc')).toBe(30);
    expect(measureTextCached(ctx, 'abc')).toBe(30);
    expect(calls).toBe(1);
    ctx.font = '400 20px Inter';
    measureTextCached(ctx, 'abc');
    expect(calls).toBe(2);
    for (let i = measureCacheSize(); i < 10_000; i++) measureTextCached(ctx, `w${i}`);
    expect(measureCacheSize()).toBe(10_000);
    measureTextCached(ctx, 'one more');
    expect(measureCacheSize()).toBe(1);
    const before = calls;
    measureTextCached(ctx, 'one more');
    measureTextCached(ctx, 'abc');
    expect(calls - before).toBe(1);
  });
});

describe('export caption line splits', () => {
  const timed = (text: string, from: number) => text.split(' ').map((word, i) => ({ word, start: from + i, end: from + i + 1 }));

  it('split as before, once per font, width and words, with each frame\'s own word times', () => {
    clearMeasureCache();
    let calls = 0;
    const ctx = { font: '700 20px Inter', measureText: (t: string) => (calls++, { width: t.length * 10 }) as TextMetrics } as unknown as CanvasRenderingContext2D;
    for (const [text, limit] of [['one two three four five six', 150], ['short', 500], ['aaaa bbbb cccc dddd eeee ffff gggg', 100]] as const) {
      const words = timed(text, 0);
      expect(cachedExportLines(ctx, words, limit)).toEqual(splitExportLines(ctx, words, limit));
      const before = calls;
      // the same words later in the track keep their own times
      const later = timed(text, 40);
      const lines = cachedExportLines(ctx, later, limit);
      expect(calls).toBe(before);
      expect(lines.flat()).toEqual(later);
      expect(lines.map((l) => l.length)).toEqual(splitExportLines(ctx, words, limit).map((l) => l.length));
    }
    // fonts that arrived make the old widths and splits wrong
    const words = timed('one two three four five six', 0);
    clearMeasureCache();
    const before = calls;
    cachedExportLines(ctx, words, 150);
    expect(calls).toBeGreaterThan(before);
    for (let i = 0; i <= LINE_SPLIT_LIMIT; i++) cachedExportLines(ctx, timed('word ' + i, 0), 500);
    expect(lineSplitCacheSize()).toBeLessThanOrEqual(LINE_SPLIT_LIMIT);
  });
});
