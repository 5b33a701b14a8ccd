// The compact project screen's opening state, scene edits, timeline and saving.
import { describe, expect, it } from 'vitest';
import {
  blobFreeScenes,
  buildCompactSaveDoc,
  compactFps,
  compactLengthSec,
  compactTracks,
  deleteTimelineItem,
  draftScenes,
  duplicateCompactElement,
  duplicateSceneAt,
  editorInitialScenes,
  initialCaptions,
  initialLanguageMap,
  languageTracks,
  musicFileName,
  pollPercent,
  setTransitionLength,
  syncScenesToVoice,
  wrapperScenes,
  writeDraft,
  bubbleDragPosition,
  bubbleLayout,
  reviewCaptions,
  type CompactScene,
} from '@/compact-editor/rules';
import { reorderElements } from '@/studio/editor/useStudioSceneOperations';
import type { MotionProject } from '@/project/types';

const project = (p: Partial<MotionProject> = {}): MotionProject => ({ project_id: 'p1', ...p }) as MotionProject;

function memoryStorage(failWrites = false): Storage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    key: (i: number) => [...data.keys()][i] ?? null,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (failWrites) throw new DOMException('full', 'QuotaExceededError');
      data.set(k, v);
    },
    removeItem: (k: string) => void data.delete(k),
  };
}

describe('opening the compact screen', () => {
  it('stretches a lone scene to the captions and lays out scenes without frames', () => {
    const p = project({ duration_sec: 0, whisper_segments: [{ start: 0, end: 37.5 }], scenes: [{ title: 'a' }] });
    const [s] = editorInitialScenes(p, [], 30, null);
    expect(s).toMatchObject({ scene_id: 1, start_frame: 0, duration_frames: 1125, duration_sec: 37.5 });
    expect(compactLengthSec(p, p.scenes as CompactScene[])).toBe(37.5);

    const three = editorInitialScenes(project({ scenes: [{}, {}, {}] }), [], 30, null);
    expect(three.map((x) => [x.start_frame, x.duration_frames, x.duration_sec, x.scene_id])).toEqual([
      [0, 150, 5, 1],
      [150, 150, 5, 2],
      [300, 150, 5, 3],
    ]);
  });

  it.each([
    ['a draft with scenes wins', JSON.stringify({ scenes: [{ scene_id: 'd' }] }), 'd'],
    ['an empty draft is ignored', JSON.stringify({ scenes: [] }), 1],
    ['an unreadable draft is skipped', '{nope', 1],
  ])('%s', (_name, text, first) => {
    const warned: unknown[] = [];
    const draft = draftScenes(text, (e) => warned.push(e));
    const scenes = editorInitialScenes(project({ scenes: [{ scene_id: 1, duration_sec: 4 }, { scene_id: 2 }] }), [], 30, draft?.scenes ?? null);
    expect(scenes[0]!.scene_id).toBe(first);
    expect(warned.length).toBe(text === '{nope' ? 1 : 0);
  });

  it('gives a strobe project without scenes one ads scene with its default texts', () => {
    const p = project({ visual_style: 'ads_strobe_teaser' });
    const [s] = wrapperScenes(p);
    expect(s).toMatchObject({ scene_id: 'scene_1', duration_sec: 22, duration_frames: 660, headline_solid: 'BEST MENU', headline_outline: 'CHOICE', sub_headline: '⚡ ĐÓN ĐẦU XU HƯỚNG - ƯU ĐÃI HÔM NAY', cta_text: 'ORDER NOW', accent_color: '#FF7A00' });
    expect(wrapperScenes(project({ visual_style: 'ads_strobe_teaser', duration_sec: 12, product_images: ['a.jpg'] }))[0]).toMatchObject({ duration_frames: 360, image_url: 'a.jpg', gallery_images: ['a.jpg'] });
    expect(compactFps(project({ visual_style: 'music_video_studio' }))).toBe(60);
    expect(compactFps(p)).toBe(30);
  });

  it('builds the language map from the project and lays the stored one over it', () => {
    const p = project({ audio_url: 'v.mp3', language_code: 'vi', audio_url_en: 'e.mp3', voice_name: 'Minh' });
    const stored = JSON.stringify({ 'ja-JP': { audio_url: 'j.mp3', language_name: 'Tiếng Nhật', voice_name: 'Alpha', flag: '🇯🇵', duration_sec: 9, language_code: 'ja-JP' } });
    const map = initialLanguageMap(p, stored);
    expect(map.vi).toMatchObject({ voice_name: 'Minh', language_name: 'Tiếng Việt', flag: '🇻🇳', duration_sec: 22 });
    expect(map['en-US']).toMatchObject({ audio_url: 'e.mp3', voice_name: 'Bella', language_name: 'English (US)' });
    expect(languageTracks(map).map((t) => t.label)).toEqual(['Tiếng Việt (Minh)', 'English (US) (Bella)', 'Tiếng Nhật (Alpha)']);
    const music = initialLanguageMap(project({ audio_url: 'm.mp3', visual_style: 'ads_strobe_teaser', title: 'Hè' }), '{bad');
    expect(music.vi).toMatchObject({ voice_name: 'Nhạc: Hè', language_name: 'Nhạc Đính Kèm', flag: '🎵' });
  });

  it('reads the caption settings with their fallbacks', () => {
    const c = initialCaptions(project({ whisper_active_mode: 'translated', whisper_translated_segments: [{ text: 't' }], caption_segments: [{ text: 'o' }], studio_config: { captions_config: { position_y: 70 } } as never }));
    expect(c).toMatchObject({ shown: [{ text: 't' }], original: [{ text: 'o' }], showSubs: true, posY: 70, preset: 'karaoke_glow', fontSize: 32 });
    expect(initialCaptions(project({ subtitle_mode: 'off', caption_segments: [{ text: 'o' }] })).showSubs).toBe(false);
  });
});

describe('scene edits', () => {
  it('syncs two 150-frame scenes to a 12.3 s voice', () => {
    const scenes = [{ scene_id: 1, duration_frames: 150, actions: [{ draw_speed_sec: 2 }] }, { scene_id: 2, duration_frames: 150 }];
    const r = syncScenesToVoice(scenes, [{ start: 1, end: 2, words: [{ start: 1, end: 1.5 }] }], 12.3, 30)!;
    expect(r.totalFrames).toBe(369);
    expect(r.scenes.map((s) => [s.start_frame, s.duration_frames])).toEqual([
      [0, 185],
      [185, 184],
    ]);
    expect((r.scenes[0]!.actions as { draw_speed_sec: number }[])[0]!.draw_speed_sec).toBe(2.47);
    expect(r.captions[0]).toMatchObject({ start: 1.23, end: 2.46, words: [{ start: 1.23, end: 1.85 }] });
    for (const d of [1, 0.5, NaN, Infinity]) expect(syncScenesToVoice(scenes, [], d, 30)).toBeNull();
  });

  it('duplicates elements inside the frame and renumbers after a reorder', () => {
    expect(duplicateCompactElement({ id: 'a', x: 88, y: 10, zIndex: 12 }, 5)).toMatchObject({ x: 90, y: 14, zIndex: 13 });
    expect(duplicateCompactElement({ id: 'a' }, 5)).toMatchObject({ x: 54, y: 54, zIndex: 11 });
    const els = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
    const up = reorderElements(els, 'c', 'up');
    expect(up.map((e) => [e.id, e.zIndex])).toEqual([
      ['a', 5],
      ['b', 10],
      ['c', 15],
    ]);
  });

  it('duplicates a scene named by position, index or id', () => {
    const scenes = [{ scene_id: 'x', title: 'A' }, { scene_id: 'y' }];
    expect(duplicateSceneAt(scenes, 1, 7).map((s) => s.title)).toEqual(['A', 'A (Copy)', undefined]);
    expect(duplicateSceneAt(scenes, 'y', 7)[2]).toMatchObject({ scene_id: '7', title: 'Scene (Copy)' });
    expect(duplicateSceneAt(scenes, 0, 7)[1]!.title).toBe('A (Copy)');
  });

  it('builds review captions from dialogue turns, bracketed pairs and lines', () => {
    const caps = reviewCaptions([], [], [
      { dialogue_turns: [{ speaker: 'A', text: 'hi' }, { text: 'yo' }], duration: 4 },
      { voice_transcript: '[Lan]: chào [Minh]: xin chào' },
      { summary_text: 'one\n\ntwo' },
    ]);
    expect(caps.map((c) => [c.id, c.start, c.end, c.text])).toEqual([
      ['dt_0_0', 0, 2, '[A]: hi'],
      ['dt_0_1', 2, 4, 'yo'],
      ['turn_1_0', 4, 6.5, '[Lan]: chào'],
      ['turn_1_1', 6.5, 9, '[Minh]: xin chào'],
      ['line_2_0', 9, 11.5, 'one'],
      ['line_2_1', 11.5, 14, 'two'],
    ]);
  });

  it('keeps the dragged bubble inside its margins', () => {
    expect(bubbleDragPosition(-50, -20, 400, 300)).toEqual({ x: 10, y: 8 });
    expect(bubbleDragPosition(200, 150, 400, 300)).toEqual({ x: 50, y: 50 });
    expect(bubbleLayout({}, 'A', '9:16', false)).toEqual({ x: 36, y: 30, widthPct: 82, maxPx: 440, shiftX: -20 });
    expect(bubbleLayout({ bubble_custom_layout: { customTopPctB: 40 } }, 'B', '16:9', true)).toEqual({ x: 72, y: 40, widthPct: 48, maxPx: 640, shiftX: -20 });
  });

  it('names library music files by their title', () => {
    expect(musicFileName('Lo-fi Beat #2')).toBe('Lo-fi_Beat__2.mp3');
    expect(musicFileName(undefined)).toBe('bgm_track.mp3');
  });
});

describe('the draft', () => {
  it('keeps no blob: address: the disk copy, else the project value, else nothing', () => {
    const disk = new Map([['blob:x/1', 'asset://localhost/v1.mp4']]);
    const out = blobFreeScenes(
      [{ scene_id: 1, video_url: 'blob:x/1', image_url: 'blob:x/2', thumbnailUrl: 'blob:x/3', _rawFile: new Blob(['a']) }],
      [{ scene_id: 1, image_url: 'https://cdn/p.jpg' }],
      (u) => disk.get(u) ?? null,
    );
    expect(out).toEqual([{ scene_id: 1, video_url: 'asset://localhost/v1.mp4', image_url: 'https://cdn/p.jpg' }]);
  });

  it('removes the older draft when a write fails', () => {
    const ok = memoryStorage();
    expect(writeDraft(ok, 'p1', { scenes: [{ scene_id: 1 }], swap_speakers: false, visual_style: 's' }, [])).toBe(true);
    expect(JSON.parse(ok.data.get('fennick_draft_p1')!)).toEqual({ scenes: [{ scene_id: 1 }], swap_speakers: false, visual_style: 's' });
    const full = memoryStorage(true);
    full.data.set('fennick_draft_p1', '{"scenes":[{"scene_id":"old"}]}');
    expect(writeDraft(full, 'p1', { scenes: [], swap_speakers: false, visual_style: 's' }, [])).toBe(false);
    expect(full.data.has('fennick_draft_p1')).toBe(false);
  });
});

describe('timeline', () => {
  const scenes: CompactScene[] = [
    { scene_id: 1, duration_sec: 4, elements: [{ id: 'e1', type: 'text', content: 'Hi', start_sec: 1 }] },
    { scene_id: '7', duration_sec: 6, shader_name: 'fade', transition_out: { shader_name: 'fade', duration: 0.5 }, is_movie_blur_fx: true },
  ];
  const audio = { voicePresent: true, voiceStartSec: 0, voiceLengthSec: null, voiceName: 'Bella', languageCode: 'en-US', bgmUrl: 'b.mp3', bgmTitle: '', bgmStartSec: 1, bgmLengthSec: 3 };

  it('lays out the six tracks', () => {
    const tracks = compactTracks(project({ voice_name: 'Bella' }), scenes, [{ start: 0.5, end: 0.55, text: '' }], audio, 10, 30);
    expect(tracks.map((t) => t.id)).toEqual(['track_media', 'track_overlays', 'track_fx', 'track_captions', 'track_voice', 'track_bgm']);
    const items = Object.fromEntries(tracks.flatMap((t) => t.items).map((i) => [i.id, [i.title, i.startTime, i.duration]]));
    expect(items).toMatchObject({
      media_7: ['Scene 2', 4, 6],
      elem_e1: ['T: Hi', 1, 3],
      fx_trans_7: ['Chuyển cảnh: fade', 9.5, 0.5],
      fx_movie_blur_7: [expect.any(String), 4, 6],
      cap_0: ['Phụ đề', 0.5, 0.1],
      audio_voice: ['🎙️ Voice: Bella (EN-US)', 0, 10],
      audio_bgm: ['🎵 BGM: Background Music', 1, 3],
    });
    expect(tracks[4]!.name).toBe('Voice Track');
  });

  it('sets a transition to at least 0.2 s and deletes only that scene’s', () => {
    const set = setTransitionLength(scenes, 'fx_trans_7', 0.1);
    expect(set[1]!.transition_out).toEqual({ shader_name: 'fade', duration: 0.2 });
    expect(set[0]).toBe(scenes[0]);
    const del = deleteTimelineItem('fx_trans_7', scenes, []);
    expect(del.kind === 'scenes' && del.scenes[1]).toEqual({ scene_id: '7', duration_sec: 6, is_movie_blur_fx: true });
    expect(deleteTimelineItem('media_1', [scenes[0]!], []).kind).toBe('none');
    const caps = deleteTimelineItem('cap_0', scenes, [{ text: 'a' }, { text: 'b' }]);
    expect(caps).toEqual({ kind: 'captions', captions: [{ text: 'b' }], notice: 'Đã xoá phụ đề' });
  });
});

describe('save and export', () => {
  it('writes the fields in their order with a removed voice silenced', () => {
    const c = initialCaptions(project({ caption_segments: [{ text: 'a' }] }));
    const doc = buildCompactSaveDoc(
      { project: project({ local_only: true, user_id: 'u' }), projectId: 'p1', scenes: [], totalSec: 12, fps: 30, aspectRatio: '9:16', bgColor: '#000', visualStyle: 's', swapSpeakers: false, voiceRemoved: true, voiceUrl: 'v.mp3', masterVolume: 0.8, voiceStartSec: 0, voiceLengthSec: null, bgmUrl: '', bgmTitle: '', bgmVolume: 0.3, bgmStartSec: 0, bgmLengthSec: null, captions: c },
      new Date('2026-01-01T00:00:00Z'),
    ) as unknown as Record<string, unknown>;
    const keys = Object.keys(doc);
    expect(keys.slice(0, 6)).toEqual(['duration_sec', 'language_code', 'status', 'local_only', 'user_id', 'project_id']);
    expect(keys.at(-1)).toBe('updated_at');
    expect(doc).toMatchObject({ audio_url: '', voice_volume: 0, title: 'Fennick Project', model_type: 'flash', original_caption_segments: [{ text: 'a' }] });
  });

  it('counts the export percent from the polls', () => {
    expect([1, 10, 20, 60].map((n) => pollPercent(n))).toEqual([14, 50, 90, 95]);
    expect(pollPercent(3, 42)).toBe(42);
  });
});
