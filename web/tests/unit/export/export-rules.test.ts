// The export's pure rules: timeline placement, sizes, profiles, captions,
// WAV bytes and their base64 text, bridge requests and file names.
import { describe, expect, it } from 'vitest';
import {
  activeSceneAt,
  bridgeResolution,
  collectMixSources,
  effectiveResolution,
  encodeWavBytes,
  EXPORT_PROFILES,
  exportFileName,
  exportProfileFor,
  exportTotalSec,
  frameCountFor,
  isPassThroughCandidate,
  outputPathRefusal,
  outputSize,
  passThroughWithdrawn,
  placeScenes,
  profileIdForStyle,
  readBridgeRequest,
  remainingSec,
  resolutionChoices,
  resolveExportAudio,
  resolveSubtitleExport,
  sceneTiming,
  sizeFromSource,
  formatClock,
} from '@/export';

describe('scene placement', () => {
  it.each([
    ['code scene by frames, whatever its start_sec', { code: 'x', start_frame: 30, duration_frames: 60, start_sec: 9 }, 0, [1, 2, 3]],
    ['plain scene with frames but start_sec', { start_frame: 30, duration_frames: 60, start_sec: 5 }, 0, [5, 2, 7]],
    ['after the previous end, 5 s by default', {}, 4, [4, 5, 9]],
    ['duration_sec wins for a plain scene', { duration_sec: 3, duration_frames: 300 }, 1, [1, 3, 4]],
    ['fps from the render clock', { render_spec: { clock: { fps: 60 } }, start_frame: 60, duration_frames: 120 }, 0, [1, 2, 3]],
    ['a non-integer frame count is not a code span', { code: 'x', start_frame: 1.5, duration_frames: 60, start_sec: 2 }, 0, [2, 2, 4]],
    ['frames read for a plain scene without seconds', { start_frame: 15, duration_frames: 45 }, 0, [0.5, 1.5, 2]],
  ])('%s', (_name, scene, prev, [start, duration, end]) => {
    const span = sceneTiming(scene, prev);
    expect([span.start, span.duration, span.end]).toEqual([start, duration, end]);
  });

  it('total length, frame count and the active scene', () => {
    expect(frameCountFor(exportTotalSec(placeScenes([{ duration_sec: 0.4 }]), 0.4), 30)).toBe(30);
    expect(frameCountFor(exportTotalSec([], undefined), 30)).toBe(300);
    const placed = placeScenes([{ duration_sec: 1 }, { code: 'x', start_frame: 30, duration_frames: 30 }]);
    expect(activeSceneAt(placed, 0.99, 30)?.index).toBe(0);
    expect(activeSceneAt(placed, 1, 30)?.index).toBe(1);
    expect(activeSceneAt(placed, 2 + 1 / 60, 30)?.index).toBe(1); // within a frame of a code scene's end
    expect(activeSceneAt(placed, 2.05, 30)).toBeNull();
    expect(activeSceneAt(placeScenes([{ duration_sec: 1 }]), 1, 30)).toBeNull();
  });
});

describe('output size', () => {
  it.each([
    ['1080p', '9:16', [1080, 1920, 3]],
    ['1080p', '1:1', [1080, 1080, 2.25]],
    ['1080p', '4:3', [1920, 1080, 3]],
    ['4k', '9:16', [2160, 3840, 6]],
    ['4k', '16:9', [3840, 2160, 6]],
    ['original', '1:1', [720, 720, 1.5]],
    ['original', '16:9', [1280, 720, 2]],
  ])('%s %s', (res, aspect, [w, h, scale]) => {
    expect(outputSize(res, aspect)).toEqual({ width: w, height: h, scale });
  });
  it.each([
    ['9:16', 1920, 1080, [1080, 1920]],
    ['1:1', 1920, 1080, [1080, 1080]],
    ['16:9', 1279, 721, [1278, 720]],
    ['9:16', 1081, 1921, [1080, 1920]],
  ])('original %s from a %ix%i source', (aspect, sw, sh, [w, h]) => {
    const s = sizeFromSource(aspect, sw, sh);
    expect([s.width, s.height]).toEqual([w, h]);
  });
});

describe('export profiles', () => {
  it.each([
    ['strobe_teaser', 'ads_strobe_teaser', '9:16'],
    ['CINEMATIC_MENU', 'ads_cinematic_showcase', '9:16'],
    ['animation_ads_image_veo', 'animation_ads_image_veo', '9:16'],
    ['animation_ads_image_veo_2', 'animation_ads_image_veo_2', '9:16'],
    ['business_ads', 'product_ads_motion', '9:16'],
    ['my_news_60s_daily', 'news_60s', '9:16'],
    ['news_short', 'news_60s', '9:16'],
    ['learn_language_video', 'learn_language', '9:16'],
    ['video_subtitle', 'learn_language', '9:16'],
    ['movie_short_noir', 'movie_short', '9:16'],
    ['doodle_quick', 'fast_doodle', '9:16'],
    ['whiteboard_stream_hand', 'whiteboard', '16:9'],
    ['apple_modern_motion', 'apple_motion', '9:16'],
    ['dialogue_scene_two', 'dialogue', '9:16'],
    ['science_math', 'science_explainer', '16:9'],
    ['mascot', 'character_mascot', '9:16'],
    ['anything_else', 'empty_project', '16:9'],
    [undefined, 'empty_project', '16:9'],
  ])('%s → %s', (style, id, aspect) => {
    expect(profileIdForStyle(style)).toBe(id);
    expect(exportProfileFor(style).recommendedAspect).toBe(aspect);
  });
  it('fifteen profiles; only the LUT-centric ones keep "original"', () => {
    expect(new Set(EXPORT_PROFILES.map((p) => p.id)).size).toBe(15);
    expect(EXPORT_PROFILES.filter((p) => p.lutCentric).map((p) => p.id)).toEqual(['movie_short', 'empty_project']);
    const plain = exportProfileFor('learn_language');
    const lut = exportProfileFor('movie_short');
    expect([effectiveResolution(plain, 'original'), effectiveResolution(lut, 'original'), effectiveResolution(plain, '4k')]).toEqual(['1080p', 'original', '4k']);
    expect([resolutionChoices(plain), resolutionChoices(lut)]).toEqual([['1080p', '4k'], ['original', '1080p', '4k']]);
  });
});

describe('caption switch', () => {
  const segs = { captionSegments: [1], whisperOriginalSegments: [2], whisperTranslatedSegments: [3] };
  it.each([
    [{}, true, 'bilingual'],
    [{ subtitleMode: 'original' }, true, 'original'],
    [{ subtitleMode: 'translated' }, true, 'translated'],
    [{ subtitleMode: 'weird' }, true, 'bilingual'],
    [{ subtitleMode: 'off' }, false, 'none'],
    [{ subtitleMode: 'none' }, false, 'none'],
    [{ exportSubtitles: false }, false, 'none'],
    [{ showSubtitlesFallback: false }, false, 'none'],
    [{ exportSubtitles: true, showSubtitlesFallback: false }, true, 'bilingual'],
  ])('%j', (input, on, mode) => {
    const r = resolveSubtitleExport({ ...segs, ...input });
    expect([r.exportSubtitles, r.subtitleMode]).toEqual([on, mode]);
    expect(r.captionSegments.length + r.whisperOriginalSegments.length + r.whisperTranslatedSegments.length).toBe(on ? 3 : 0);
  });
});

function pcm(channels: number[][], sampleRate = 48_000) {
  return {
    numberOfChannels: channels.length,
    sampleRate,
    length: channels[0]!.length,
    getChannelData: (c: number) => Float32Array.from(channels[c]!),
  };
}

describe('WAV bytes', () => {
  it('header and clamped interleaved samples', () => {
    const wav = encodeWavBytes(pcm([[0, 1, -1, 2], [0.5, -0.5, -2, 0]], 44_100));
    const v = new DataView(wav.buffer);
    const text = (at: number) => String.fromCharCode(...wav.subarray(at, at + 4));
    expect([text(0), v.getUint32(4, true), text(8), text(12), v.getUint32(16, true)]).toEqual(['RIFF', 36 + 16, 'WAVE', 'fmt ', 16]);
    expect([v.getUint16(20, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint32(28, true), v.getUint16(32, true), v.getUint16(34, true)]).toEqual([1, 2, 44_100, 176_400, 4, 16]);
    expect([text(36), v.getUint32(40, true)]).toEqual(['data', 16]);
    const samples = Array.from({ length: 8 }, (_, i) => v.getInt16(44 + i * 2, true));
    expect(samples).toEqual([0, 16383, 32767, -16384, -32768, -32768, 32767, 0]);
  });
});

describe('audio sources', () => {
  it('voice, looped music, scene voice, video sound, dialogue and custom tracks', () => {
    const scenes = [
      { duration_sec: 2, voice_audio: '/v/s1.wav', video_url: '/clips/a.mp4', video_audio_volume: 0.5, dialogue: [{ audio_url: '/d/1.wav', start_sec: 0.5, duration_sec: 1, volume: 3 }] },
      { duration_sec: 3, tts_audio_url: '/voice.mp3', is_muted: true, video_url: '/clips/b.mp4' },
    ];
    const sources = collectMixSources({
      scenes,
      audioUrl: '/voice.mp3',
      voiceStartSec: -2,
      bgmUrl: '/bgm.mp3',
      bgmDurationSec: 12,
      customAudioTracks: [{ url: '/sfx.wav', start_sec: 1, is_loop: true }, { url: '/off.wav', is_muted: true }],
    });
    expect(sources.map((s) => [s.url, s.start, s.duration, s.volume, s.loop])).toEqual([
      ['/voice.mp3', 0, undefined, 1, false],
      ['/bgm.mp3', 0, 12, 0.3, true],
      ['/v/s1.wav', 0, 2, 1, false],
      ['/clips/a.mp4', 0, 2, 0.5, false],
      ['/d/1.wav', 0.5, 1, 2, false],
      ['/sfx.wav', 1, undefined, 1, true],
    ]);
  });
  it('a muted voice or a voice that is a scene sound leaves no voice', () => {
    const scenes = [{ duration_sec: 2, voice_audio: '/v/s1.wav' }];
    expect(collectMixSources({ scenes, audioUrl: '/voice.mp3', isVoiceMuted: true }).map((s) => s.url)).toEqual([]);
    expect(collectMixSources({ scenes: [], audioUrl: '/p/scene_3_audio.wav' })).toEqual([]);
  });
});

describe('studio audio settings', () => {
  const input = (project: Record<string, unknown>, studio: Record<string, unknown> = {}) => ({
    project,
    scenes: [{ video_url: '/clips/a.mp4', audio_url: '/clips/a.wav' }],
    studio,
  });
  it.each([
    ['project settings first', { studio_audio_settings: { volume: 0.4, bgmUrl: '/s.mp3' }, volume: 0.9, bgm_url: '/p.mp3' }, {}, '', { volume: 0.4, bgmUrl: '/s.mp3' }],
    ['muted BGM has no url', { bgm_url: '/p.mp3' }, { bgmVolume: 0 }, '', { bgmUrl: '', bgmVolume: 0 }],
    ['master 0 is muted', { volume: 0 }, {}, '', { isMuted: true }],
    ['dialog choice wins', { audio_url: '/p.mp3' }, { audioUrl: '/studio.mp3' }, '/dialog.mp3', { audioUrl: '/dialog.mp3' }],
    ['a scene sound is dropped', {}, { audioUrl: '/clips/a.wav' }, '', { audioUrl: '' }],
    ['temp audio beside a scene video is dropped', {}, {}, '/x/temp_audio_1.wav', { audioUrl: '' }],
  ])('%s', (_n, project, studio, dialog, expected) => {
    expect(resolveExportAudio(input(project, studio), dialog)).toMatchObject(expected);
  });
});

describe('pass-through', () => {
  const one = (scene: Record<string, unknown>) => placeScenes([{ video_url: '/clips/a.mp4', ...scene }]);
  it.each([
    ['plain video scene', {}, {}, true],
    ['a styled project', {}, { visualStyle: 'learn_language' }, false],
    ['the plain-editing style', { visual_style: 'capcut_style_edit' }, { visualStyle: 'learn_language' }, true],
    ['a code scene', { code: 'x' }, {}, false],
  ])('%s', (_n, scene, o, yes) => {
    expect(isPassThroughCandidate(o, one(scene))).toBe(yes);
  });
  it('an active look without its table, see-through elements or grading route through the canvas', () => {
    expect(passThroughWithdrawn({}, one({ lut_id: 'warm' }), '', false)).toBe(true);
    expect(passThroughWithdrawn({}, one({ lut_id: 'warm' }), '/luts/warm.cube', false)).toBe(false);
    expect(passThroughWithdrawn({}, one({ lut_id: 'warm', lut_intensity: 0 }), '', false)).toBe(false);
    expect(passThroughWithdrawn({}, one({ elements: [{ style: { isSeeThrough: true } }] }), '', false)).toBe(true);
    expect(passThroughWithdrawn({ timelineEffects: [{ id: 'fx_trans_fade', effect_id: 'fade' }] }, one({}), '', false)).toBe(false);
    expect(passThroughWithdrawn({ timelineEffects: [{ id: 'fx_glow', shader_name: 'glow' }] }, one({}), '', false)).toBe(true);
  });
});

describe('bridge requests and texts', () => {
  it('reads the payload and maps quality', () => {
    expect(readBridgeRequest({ payload: { project_id: 'p1', output_path: null, quality: '4K' } })).toEqual({ project_id: 'p1', output_path: null, quality: '4K', overwrite: false });
    expect(readBridgeRequest({ output_path: '/a.mp4' })).toBeNull();
    expect(['4k', '2160p', 'original', '720p', ''].map(bridgeResolution)).toEqual(['4k', '4k', 'original', '1080p', '1080p']);
    expect(outputPathRefusal('out.mp4')).toBe('Đường dẫn xuất phải là đường dẫn tuyệt đối: out.mp4');
    expect(outputPathRefusal('/tmp/')).toBe('Đường dẫn xuất phải là một tệp, không phải thư mục: /tmp/');
    expect(outputPathRefusal('/tmp/a.mp4')).toBeNull();
  });
  it('file names and the progress clock', () => {
    const at = new Date('2026-12-16T04:05:06.789Z');
    expect(exportFileName('Bài học: số 1 / "đẹp"!', at)).toBe('Bài_học_số_1_đẹp_2026-12-16T04-05-06.mp4');
    expect(exportFileName('', at)).toBe('Fennick_Video_2026-12-16T04-05-06.mp4');
    expect([formatClock(65), remainingSec(3, 10), remainingSec(50, 1), remainingSec(25, 10)]).toEqual(['1:05', null, null, 30]);
  });
});
