// How the editing canvas draws an element (renderer, glass colours and stroke,
// the animation clock with its replay, the typewriter cut, the gradient and
// vocabulary cards, the video frame) and the caption rules it shows.
import { describe, expect, it } from 'vitest';
import type { OverlayElement } from '@/project/types';
import {
  canvasTextProps,
  elementAnimationAt,
  gradientBoxLook,
  textRenderer,
  typewriterText,
  videoFrameBox,
  videoFrameLabel,
  vocabCardLines,
  subtitleBoxPosition,
} from '@/studio/timeline/element-look';
import { captionLayers, firstSceneVideo } from '@/studio/timeline/CanvasViewport';
import { captionAtPlayhead, insertByStart } from '@/studio/subtitles/caption-rows';

describe('text renderer of an element', () => {
  it.each<[string, OverlayElement, string]>([
    ['style mirror flag', { style: { isMirrorGlass: true } }, 'mirror'],
    ['record mirror flag', { is_mirror_glass: true }, 'mirror'],
    ['blend "mirror-glass"', { blend_mode: 'mirror-glass' }, 'mirror'],
    ['see-through in style', { style: { isSeeThrough: true } }, 'mirror'],
    ['see-through on record', { is_see_through: true }, 'mirror'],
    ['another blend mode', { style: { mixBlendMode: 'screen' } }, 'blend'],
    ['normal blend', { style: { blendMode: 'normal' } }, 'block'],
    ['nothing set', {}, 'block'],
  ])('%s', (_n, el, want) => expect(textRenderer(el)).toBe(want));
});

describe('glass and blend colours, stroke', () => {
  it.each<[string, OverlayElement, Partial<ReturnType<typeof canvasTextProps>>]>([
    ['mirror with nothing set: the second preset, cyan text, no stroke', { is_mirror_glass: true }, { color: '#00F2FE', gradientColors: ['#00F2FE', '#0072FF'], gradientDirection: 'diagonal', strokeWidth: 0 }],
    ['mirror named preset', { is_mirror_glass: true, mirror_glass_style: 'gold_specular' }, { gradientColors: ['#FFD700', '#FF8C00'] }],
    ['style preset name wins', { style: { isMirrorGlass: true, mirrorGlassStyle: 'emerald' }, mirror_glass_style: 'sunset' }, { gradientColors: ['#10B981', '#047857'] }],
    ['own gradient wins', { is_mirror_glass: true, mirror_glass_style: 'sunset', style: { gradient: { colors: ['#111111', '#222222'] } } }, { gradientColors: ['#111111', '#222222'] }],
    ['stroke from the record first', { is_mirror_glass: true, stroke_width: 3, stroke_color: '#123456', style: { borderWidth: 5, borderColor: '#FFFFFF' } }, { strokeWidth: 3, strokeColor: '#123456' }],
    ['stroke from the style border', { is_mirror_glass: true, style: { borderWidth: 2, borderColor: '#00FF00' } }, { strokeWidth: 2, strokeColor: '#00FF00' }],
    ['blend: orange text, white stroke, no gradient unless enabled', { style: { mixBlendMode: 'overlay', gradient: { enabled: false, colors: ['#000000', '#FFFFFF'] } } }, { color: '#FF512F', gradientColors: undefined, strokeColor: '#FFFFFF', blendMode: 'overlay' }],
    ['blend drawing area from width and font size', { width: 70, style: { mixBlendMode: 'screen', fontSize: 40 } }, { area: { width: 280, height: 160 } }],
    ['blend drawing area at least 220 x 120', { width: 20, style: { mixBlendMode: 'screen', fontSize: 10 } }, { area: { width: 220, height: 120 } }],
  ])('%s', (_n, el, want) => expect(canvasTextProps(el)).toMatchObject(want));
});

describe('animation clock', () => {
  const fadeIn = { in: { type: 'fade', duration: 1 } };
  const fadeOut = { out: { type: 'fade', duration: 1 } };
  it.each<[string, OverlayElement, number, number, number]>([
    // element, scene time, wall clock, expected opacity
    ['in part by scene time since the element starts', { start_sec: 2, end_sec: 8, animation: fadeIn }, 2, 0, 0],
    ['whole after its in part', { start_sec: 2, end_sec: 8, animation: fadeIn }, 3.5, 0, 1],
    ['from style.animation', { start_sec: 0, end_sec: 8, style: { animation: fadeIn } }, 0, 0, 0],
    ['from animation_config', { start_sec: 0, end_sec: 8, animation_config: fadeIn }, 0, 0, 0],
    ['replay of the in part by wall clock', { start_sec: 0, end_sec: 8, animation: fadeIn, _previewAnimNonce: 10_000 }, 5, 10_000, 0],
    ['replay over after 2,200 ms', { start_sec: 0, end_sec: 8, animation: fadeIn, _previewAnimNonce: 10_000 }, 5, 12_200, 1],
    ['out replay starts at the out part', { start_sec: 0, end_sec: 8, animation: fadeOut, _previewAnimNonce: 10_000, _previewAnimType: 'out' }, 1, 10_000, 1],
    ['out replay ends hidden', { start_sec: 0, end_sec: 8, animation: fadeOut, _previewAnimNonce: 10_000, _previewAnimType: 'out' }, 1, 11_100, 0],
  ])('%s', (_n, el, t, now, opacity) => expect(elementAnimationAt(el, t, now).opacity).toBeCloseTo(opacity, 5));

  it('cuts a typewriter text to ceil(length × ratio) characters', () => {
    const el: OverlayElement = { start_sec: 0, end_sec: 10, animation: { in: { type: 'typewriter', duration: 1 } } };
    const cut = (t: number) => typewriterText('Xin chào', elementAnimationAt(el, t, 0).visibleRatio);
    expect([cut(0), cut(0.1), cut(0.5), cut(2)]).toEqual(['', 'X', 'Xin ', 'Xin chào']);
  });

  it('blurs a blur-in element at its start', () => {
    expect(elementAnimationAt({ animation: { in: { type: 'blur-in', duration: 0.5 } } }, 0, 0).blur).toBe(12);
  });
});

describe('cards', () => {
  it('fills a gradient box from its colour up to its stop, at its opacity, labelled', () => {
    expect(gradientBoxLook({ type: 'gradient_box', style: { gradientHeightPercent: 40, gradientStopPercent: 25, gradientColor: '#112233', gradientOpacity: 0.6 } })).toEqual({
      widthPercent: undefined,
      heightPx: 180,
      heightPercent: 40,
      stopPercent: 25,
      background: 'linear-gradient(to top, #112233 0%, #112233 25%, transparent 100%)',
      opacity: 0.6,
      label: 'Khung Gradient (40% Chiều cao • Đậm 25%)',
    });
    const d = gradientBoxLook({ type: 'gradient_box', opacity: 0.3, style: { backgroundColor: '#FF0000' } });
    expect([d.heightPx, d.background, d.opacity]).toEqual([157.5, 'linear-gradient(to top, #FF0000 0%, #FF0000 30%, transparent 100%)', 0.3]);
    expect(gradientBoxLook({ type: 'gradient_box' }).background).toContain('#0F172A');
  });

  it('writes a vocabulary card title and rows', () => {
    expect(vocabCardLines({ type: 'vocab_card', items: [{ term: 'apple', type: 'n', meaning: 'quả táo' }, { term: 'run', meaning: 'chạy' }] })).toEqual({
      title: 'Từ vựng cốt lõi',
      rows: ['• apple (n): quả táo', '• run: chạy'],
    });
  });
});

describe('scene video frame', () => {
  const stage = { width: 360, height: 640 };
  it.each<[string, boolean, number | undefined, string | undefined, ReturnType<typeof videoFrameBox>]>([
    ['language style: 16:10 at 48 px, 40 px narrower', true, undefined, undefined, { left: 20, top: 48, width: 320, height: 200 }],
    ['by its height percent', false, 50, '16:9', { left: 0, top: 160, width: 360, height: 320 }],
    ['by the aspect, 16:9 by default', false, undefined, undefined, { left: 0, top: 218.75, width: 360, height: 202.5 }],
    ['by a 1:1 aspect', false, undefined, '1:1', { left: 0, top: 140, width: 360, height: 360 }],
  ])('%s', (_n, lang, h, aspect, want) => expect(videoFrameBox(stage, lang, h, aspect)).toEqual(want));

  it('caps the language box at 320 px on a wide canvas', () => expect(videoFrameBox({ width: 640, height: 360 }, true, undefined, undefined).width).toBe(320));

  it.each<[unknown, 'orig' | 'trans', number]>([
    [undefined, 'orig', 82],
    [undefined, 'trans', 88],
    ['top', 'orig', 12],
    ['top', 'trans', 20],
    ['middle', 'trans', 50],
    ['bottom', 'trans', 88],
    ['40', 'orig', 40],
    [2, 'orig', 5],
    [99, 'trans', 95],
    ['high', 'orig', 82],
  ])('places a subtitle box given %j (%s) at %d %%', (v, which, want) => expect(subtitleBoxPosition(v, which)).toBe(want));

  it('labels positive offsets with a plus', () => {
    expect(videoFrameLabel(35, 12, -4, 1.25)).toBe('• Cao: 35% • X: +12px, Y: -4px • Zoom: 125%');
  });
});

describe('preview captions and first-scene video', () => {
  it.each<[string, string, boolean, boolean, ReturnType<typeof captionLayers>]>([
    ['bilingual', 'karaoke_glow', true, true, { stage: 'original', translatedLayer: true, focus: false }],
    ['translated', 'karaoke_glow', true, true, { stage: 'translated', translatedLayer: false, focus: false }],
    ['original', 'karaoke_glow', true, true, { stage: 'original', translatedLayer: false, focus: false }],
    ['bilingual', 'rolling_shadowing', true, true, { stage: null, translatedLayer: false, focus: true }],
    ['bilingual', 'karaoke_glow', false, true, { stage: null, translatedLayer: true, focus: false }],
  ])('%s with %s', (mode, preset, o, t, want) => expect(captionLayers(mode, preset, o, t)).toEqual(want));

  it('gives the first scene the extended video, else the project video', () => {
    expect(firstSceneVideo('http://x/ext.mp4', { mp4_url: 'http://x/p.mp4' })).toBe('http://x/ext.mp4');
    expect(firstSceneVideo(null, { mp4_url: '', video_url: 'http://x/v.mp4' })).toBe('http://x/v.mp4');
    expect(firstSceneVideo(undefined, {})).toBeUndefined();
  });
});

describe('caption at the playhead', () => {
  it('lasts 2.5 s with three words of 0.8 s, kept in start order', () => {
    const seg = captionAtPlayhead(4.2, 'seg_new');
    expect(seg).toEqual({
      id: 'seg_new',
      start: 4.2,
      end: 6.7,
      text: 'Văn bản mới',
      words: [
        { word: 'Văn', start: 4.2, end: 5, probability: 0.99 },
        { word: 'bản', start: 5, end: 5.8, probability: 0.99 },
        { word: 'mới', start: 5.8, end: 6.6, probability: 0.99 },
      ],
    });
    expect(insertByStart([{ id: 'a', start: 1 }, { id: 'b', start: 9 }], seg).map((s) => s.id)).toEqual(['a', 'seg_new', 'b']);
  });
});
