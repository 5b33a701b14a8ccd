// Rules of the built-in style scenes: dialogue turns, bubble chunks and camera,
// strobe beats, product-ad blocks, brand-intro parameters, captions and the style table.
import { describe, expect, it } from 'vitest';
import {
  activeChunk,
  bubbleChunks,
  dialogueCamera,
  dialogueTurns,
  speakerRuns,
  splitBubbleText,
  type DialogueTurn,
} from '@/style-scenes/dialogue-model';
import { strobeBeat, strobeCycle } from '@/style-scenes/StrobeTeaserScene';
import { blockAt, blockTexts, blockTransition, timelineBlocks } from '@/style-scenes/product-ads-model';
import { BRAND_START_FRAME_KEY, brandIntroParams, brandPhaseAt } from '@/style-scenes/brand-intro-model';
import { activeSegmentIndex, adSubsPlacement, movieBox, newsShortShiftY } from '@/style-scenes/media-model';
import { STYLE_SCENE_ROWS } from '@/style-scenes/register';
import { lookupStyleScene } from '@/scene-runtime/style-scene-registry';

describe('dialogue turns', () => {
  it('reads [Name]: runs, the letter a or an even position making speaker A, each sharing the scene', () => {
    const turns = dialogueTurns({ voice_transcript: '[Narrator]: Hello there. [Host]: Welcome.', duration_sec: 10 }, 30);
    expect(turns).toEqual([
      { speaker: 'A', name: 'Narrator', text: 'Hello there.', start: 0, end: 5 },
      { speaker: 'B', name: 'Host', text: 'Welcome.', start: 5, end: 10 },
    ]);
  });

  it.each([
    ['sentences alternate', { summary_text: 'One. Two? Three!', duration_frames: 90 }, ['A', 'B', 'A'], 1],
    ['listed turns keep a named speaker, else go by position', { dialogue_turns: [{ speaker: 'B', text: 'x' }, { text: 'y' }, { speaker: 'speaker_a', text: 'z' }] }, ['B', 'B', 'A'], 10],
  ])('%s', (_name, scene, speakers, share) => {
    const turns = dialogueTurns(scene, 30);
    expect(turns.map((t) => t.speaker)).toEqual(speakers);
    expect(turns[0]!.end - turns[0]!.start).toBeCloseTo(share);
  });
});

describe('splitBubbleText', () => {
  const head = 'We walked along the quiet river at dawn, '; // ends at 41, inside 28..80
  const filler = 'watching small boats drift past the old stone bridge while the town slowly woke around us and the bakers opened their doors for the early crowd today and the market filled with voices';

  it('cuts a long sentence after the last comma that ends between 0.35 N and N', () => {
    const text = (head + filler).slice(0, 200);
    expect(text).toHaveLength(200);
    const chunks = splitBubbleText(text, 80);
    expect(chunks[0]).toBe(head.trim());
    expect(chunks.every((c) => c.length <= 104)).toBe(true);
    expect(chunks.join(' ')).toBe(text.replace(/\s+/g, ' ').trim());
  });

  it('joins a remainder under 20 characters to the chunk before while it stays within 1.3 N', () => {
    const text = 'Sixty-odd characters of text run along here, and then some more words x, tail of fifteen'.slice(0, 95);
    const chunks = splitBubbleText(text, 80);
    expect(chunks).toEqual([text]);
  });

  it.each([0, -3, Number.NaN, Number.POSITIVE_INFINITY, 0.5])('takes the default for N = %s and ends', (n) => {
    const chunks = splitBubbleText('word '.repeat(60), n);
    expect(chunks.length).toBeGreaterThan(1);
    expect(chunks.every((c) => c.length <= 104)).toBe(true);
  });
});

describe('bubble chunks and camera', () => {
  const turn = (speaker: 'A' | 'B', text: string, start: number, end: number): DialogueTurn => ({ speaker, name: speaker, text, start, end });

  it('gives a 0.2 s turn of two equal chunks 0–0.3 s and 0.25–0.55 s', () => {
    const chunks = bubbleChunks([turn('A', 'Short one here. Short two here.', 0, 0.2)], 16);
    expect(chunks.map((c) => [c.id, c.start, +c.end.toFixed(3)])).toEqual([
      ['t0-c0', 0, 0.3],
      ['t0-c1', 0.25, 0.55],
    ]);
    expect(activeChunk(chunks, 0.27)?.id).toBe('t0-c1');
    expect(activeChunk(chunks, 5)?.id).toBe('t0-c1');
    expect(activeChunk(chunks, -1)).toBeUndefined();
  });

  it('pans to the speaker side, exchanged by swapping', () => {
    const chunks = bubbleChunks([turn('A', 'Hello there friend.', 0, 2), turn('B', 'Welcome back.', 2, 4)], 80);
    const runs = speakerRuns(chunks);
    expect(runs.map((r) => r.speaker)).toEqual(['A', 'B']);
    const a = dialogueCamera(runs, 1, 4, false, false);
    const aSwapped = dialogueCamera(runs, 1, 4, true, false);
    expect(a.px).toBeGreaterThan(3.8);
    expect(aSwapped.px).toBeLessThan(-3.8);
    // at the change of speaker the pan starts from the previous side
    expect(dialogueCamera(runs, 2, 4, false, false).px).toBeCloseTo(3.8);
    expect(dialogueCamera(runs, 2, 4, false, true)).toEqual({ z: 1.08, px: 3.8, py: -1 });
    expect(dialogueCamera([], 2, 4, false, false)).toEqual({ z: 1.09, px: 0, py: -0.5 });
  });
});

describe('strobe teaser', () => {
  it('spells READY? on the fourth beat whatever the words; a short list repeats its last word', () => {
    const words = ['ONE', 'TWO', 'THREE', 'FOUR', 'FIVE'];
    expect(strobeBeat(words, 95)).toMatchObject({ k: 3, question: true, y: 5 });
    expect([150, 180, 209].map((f) => strobeBeat(words, f).word)).toEqual(['FIVE', 'FIVE', 'FIVE']);
    expect(strobeBeat([], 130).word).toBe('SOMETHING');
    expect(strobeBeat(['WHY?', 'NOT'], 10).question).toBe(true);
  });

  it.each([
    [{ duration_frames: 300 }, 999, 300],
    [{ duration: 5 }, 999, 150],
    [{}, 420, 420],
    [{}, 0, 349],
  ])('cycle of %j in a %s-frame composition is %s', (scene, comp, d) => expect(strobeCycle(scene, 30, comp)).toBe(d));
});

describe('product ad timeline', () => {
  const scene = {
    dynamic_timeline: {
      timeline_blocks: [
        { start_time: 0, end_time: 2, block_type: 'kinetic_text_card', headline: 'Trà sữa ngon', transition_out: { duration: 0.4 } },
        { start_time: 2, end_time: 4, block_type: 'outro_cta_card', params: { words: ['Mua ngay', 'Giảm 50%'] } },
      ],
    },
  };
  const blocks = timelineBlocks(scene);

  it('keeps the last block past its end; only a block with a successor has a transition', () => {
    expect(blockAt(blocks, 9)).toEqual({ block: blocks[1], progress: 1 });
    expect(blockAt(blocks, 1)?.block.index).toBe(0);
    expect(blockTransition(blocks, blocks[0]!, 1.8)).toBeCloseTo(0.5);
    expect(blockTransition(blocks, blocks[1]!, 3.9)).toBeNull();
    expect(blockAt([], 1)).toBeNull();
  });

  it('takes texts from the block, its typography, its params, else the defaults', () => {
    expect(blockTexts(blocks[0]!.raw)).toMatchObject({ headline: 'Trà sữa ngon', solid: 'Trà', outline: 'sữa ngon', strobe: 'Trà sữa ngon', badge: 'ƯU ĐÃI' });
    expect(blockTexts(blocks[1]!.raw)).toMatchObject({ headline: 'Mua ngay', subCaption: 'Giảm 50%', cta: '⚡ ĐẶT HÀNG NGAY ➔' });
  });
});

describe('brand intro', () => {
  it('reads parameters from the scene, then default_params, then the defaults; clips and start frame from default_params', () => {
    const p = brandIntroParams({
      brand_name: 'Own',
      default_params: { brand_company: 'Acme', main_video_2: '/clips/two.mp4', train_videos: ['1', '2', '3', '4', '5'], [BRAND_START_FRAME_KEY]: 921 },
    });
    expect([p.texts.brand_name, p.texts.brand_company, p.texts.tagline_1]).toEqual(['Own', 'Acme', 'NEXT-GEN']);
    expect(p.mainVideos[1]).toBe('/clips/two.mp4');
    expect(p.mainVideos[0]).toMatch(/Fennick-Video-phase1-7s\.mp4$/);
    expect(p.trainVideos).toEqual(['1', '2', '3', '4', '5']);
    expect(p.startFrame).toBe(921);
    expect(brandIntroParams({ template_params: { brand_name: 'T' } }).texts.brand_name).toBe('T');
  });

  it.each([
    [0, 'hero_1'], [209, 'hero_1'], [210, 'by'], [392, 'circle'], [528, 'carousel'], [921, 'hero_2'], [1448, 'slogan'], [1500, 'outro'],
  ])('frame %s is in phase %s', (f, id) => expect(brandPhaseAt(f).id).toBe(id));
});

describe('media scene rules', () => {
  const segs = [{ start: 1, end: 2, text: 'a' }, { start: 3, end: 4, text: 'b' }];
  it.each([
    [1.5, 0], [2.5, 0], [0.2, 0], [9, 1],
  ])('at %s s subtitle %s is shown', (t, i) => expect(activeSegmentIndex(segs, t)).toBe(i));

  it('frames the movie box and places the subtitles', () => {
    expect(movieBox({ video_height_percent: 60 }, null)).toEqual({ heightPct: 60 });
    expect(movieBox({ video_aspect_ratio: '4:5' }, 2)).toEqual({ aspect: 0.8 });
    expect(movieBox({}, 2)).toEqual({ aspect: 2 });
    expect(movieBox({}, null)).toEqual({ aspect: 16 / 9 });
    expect(adSubsPlacement(40, true)).toEqual({ top: '40%' });
    expect(adSubsPlacement('top', false)).toEqual({ top: '32px' });
    expect(adSubsPlacement('bottom', true)).toEqual({ bottom: '60px' });
    expect([newsShortShiftY(60), newsShortShiftY(120), newsShortShiftY(undefined)]).toEqual([35, 120, 0]);
  });
});

describe('style table', () => {
  it('answers every listed style id, trimmed and in any case, with its component', () => {
    expect(STYLE_SCENE_ROWS.flatMap(([keys]) => keys)).toHaveLength(50);
    for (const [keys, component] of STYLE_SCENE_ROWS) for (const key of keys) expect(lookupStyleScene(` ${key.toUpperCase()} `), key).toBe(component);
  });
});
