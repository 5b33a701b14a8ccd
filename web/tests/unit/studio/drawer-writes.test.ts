// What the drawer writes and sends: caption mirrors, dubbing addresses and
// requests, the audio panel's file lines, and the text library's catalogue.
import { describe, expect, it } from 'vitest';
import { captionWrites } from '@/studio/drawer/caption-writes';
import { dubRequest, fetchableVoiceUrl, isLocalOnlyUrl, readLanguages } from '@/studio/audio-panel/dubbing';
import { fileLine, hasVideoScenes } from '@/studio/audio-panel/AudioFlyoutUI';
import { GRADIENT_BARS, TEXT_STYLE_PRESETS } from '@/captions/catalog';

function recorder(subtitleMode?: string, projectId = 'p1') {
  const local: Record<string, unknown>[] = [];
  const scenes: [unknown, Record<string, unknown>][] = [];
  const cloud: Record<string, unknown>[] = [];
  const w = captionWrites({
    projectId,
    subtitleMode,
    scenes: [{ scene_id: 'a' }, { scene_id: 'b' }],
    activeSceneId: 'b',
    onChange: (f) => local.push(f),
    onUpdateScene: (id, p) => scenes.push([id, p]),
    mirror: async (_id, f) => void cloud.push(f),
  });
  return { w, local, scenes, cloud };
}

describe('caption writes', () => {
  it('segments go to the shown mode’s field too, and to the cloud', () => {
    const r = recorder('translated');
    r.w.segments([1]);
    expect(r.local).toEqual([{ caption_segments: [1], whisper_segments: [1], whisper_translated_segments: [1] }]);
    expect(r.cloud).toEqual(r.local);
  });
  it.each([
    [undefined, true, { show_whisper_subs: true, subtitle_mode: 'original', whisper_active_mode: 'original' }],
    ['off', true, { show_whisper_subs: true, subtitle_mode: 'original', whisper_active_mode: 'original' }],
    ['bilingual', true, { show_whisper_subs: true }],
    [undefined, false, { show_whisper_subs: false }],
  ])('switching subtitles in mode %s to %s', (mode, on, fields) => {
    const r = recorder(mode);
    r.w.showSubtitles(on);
    expect(r.local).toEqual([fields]);
  });
  it('saving both tracks shows the translated ones in translated mode and writes the first scene', () => {
    const r = recorder('original');
    r.w.saveBothTracks(['o'], ['t'], 'translated');
    expect(r.local[0]).toMatchObject({ whisper_segments: ['t'], caption_segments: ['t'], subtitle_mode: 'translated' });
    expect(r.scenes).toEqual([['a', { whisper_original_segments: ['o'], whisper_translated_segments: ['t'], whisper_segments: ['t'], subtitle_mode: 'translated' }]]);
    expect((r.cloud[0]!.scenes as Record<string, unknown>[])[0]).toMatchObject({ scene_id: 'a', subtitle_mode: 'translated' });
    const b = recorder(undefined);
    b.w.saveBothTracks(['o'], ['t']);
    expect(b.local[0]).toMatchObject({ whisper_segments: ['o'], subtitle_mode: 'bilingual' });
  });
  it('news values go to every scene; the badge switch sets both shows and both hides; the transcript the active scene', () => {
    const r = recorder();
    r.w.newsBadge(false);
    r.w.news('caption_pos_y', 30);
    r.w.transcript('xin chào');
    expect(r.scenes).toEqual([
      [null, { show_news_badge: false, show_news_ticker: false, hide_news_badge: true, hide_news_ticker: true }],
      [null, { caption_pos_y: 30 }],
      ['b', { voice_transcript: 'xin chào', summary_text: 'xin chào' }],
    ]);
    expect(r.cloud).toHaveLength(1);
  });
  it('a project without an id is not mirrored', () => {
    const r = recorder(undefined, '');
    r.w.preset('karaoke_glow');
    expect([r.local, r.cloud]).toEqual([[{ caption_preset_style: 'karaoke_glow' }], []]);
  });
});

describe('dubbing', () => {
  it.each([
    ['blob:vantrel://localhost/1', true], ['data:audio/wav;base64,AA', true], ['asset://localhost/%2Fa.mp3', true], ['http://127.0.0.1:4000/v.mp3', true],
    ['http://localhost/v.mp3', true], ['/Users/me/v.mp3', true], ['https://cdn.example/v.mp3', false], ['https://localhost.example/v.mp3', false],
  ])('%s is local only: %s', (url, local) => expect(isLocalOnlyUrl(url)).toBe(local));

  it('uploads a local voice and answers the upload’s address; a remote one goes as it is', async () => {
    const sent: Blob[] = [];
    const url = 'data:audio/wav;base64,' + Buffer.from('RIFFxxxx').toString('base64');
    expect(await fetchableVoiceUrl(url, async (f) => (sent.push(f), { url: 'https://up/v.wav' }))).toBe('https://up/v.wav');
    expect([sent.length, (sent[0] as File).name]).toEqual([1, 'voice_for_dubbing.wav']);
    await expect(fetchableVoiceUrl(url, async () => ({}))).rejects.toThrow('Máy chủ không trả về địa chỉ tệp giọng đọc.');
    expect(await fetchableVoiceUrl('https://cdn/v.mp3', async () => { throw new Error('not called'); })).toBe('https://cdn/v.mp3');
  });

  it('omits empty segments and keeps the ducking within 0..0.2', () => {
    expect(dubRequest({ audioUrl: 'u', segments: [], language: 'en', voice: 'af_bella', mode: 'smart_ambient', ducking: 0.5 })).toEqual({
      audio_url: 'u', source_language: 'vi', target_language: 'en', target_voice: 'af_bella', dubbing_mode: 'smart_ambient', ducking_volume: 0.2, project_id: undefined,
    });
  });

  it('reads either shape of the language list', () => {
    expect(readLanguages([{ code: 'en', voices: [{ id: 'v', gender: 'female' }] }])).toEqual([{ code: 'en', name: 'en', default_voice: undefined, voices: [{ id: 'v', name: 'v', gender: 'female' }] }]);
    expect(readLanguages({ languages: [] })).toBeNull();
    expect(readLanguages('nope')).toBeNull();
  });
});

describe('audio panel lines', () => {
  it.each([
    [undefined, 'voice', 'Hỗ trợ .mp3, .wav, .m4a, .aac, .ogg'],
    ['blob:x', 'bgm', '💾 Nhạc nền dự án (Đã lưu ổ đĩa)'],
    ['asset://localhost/%2Fp%2Fmedia%2Fgi%E1%BB%8Dng%201.mp3', 'voice', '📁 giọng 1.mp3 (Thư mục dự án)'],
    ['https://x/media/', 'bgm', '📁 bgm_track.mp3 (Thư mục dự án)'],
    ['https://x/a.mp3', 'voice', 'https://x/a.mp3'],
  ] as const)('%s → %s', (url, kind, line) => expect(fileLine(url, kind)).toBe(line));

  it.each([
    [[{ video_url: 'v' }], true], [[{ code: 'return <video src={x}/>' }], true], [[{ code: 'hookVideoUrl' }], true], [[{ image_url: 'i' }], false],
  ])('scenes %j have video: %s', (scenes, yes) => expect(hasVideoScenes(scenes)).toBe(yes));
});

describe('text library catalogue', () => {
  it('takes the curated styles’ fonts, sizes and glows, and the cards’ names', () => {
    const by = Object.fromEntries(TEXT_STYLE_PRESETS.map((p) => [p.id, p.style]));
    expect(by.preset_neon_pink).toMatchObject({ fontFamily: '"Montserrat", sans-serif', fontSize: 42, fontWeight: 800, color: '#F43F5E', textShadow: '0 0 12px #F43F5E, 0 0 30px rgba(244, 63, 94, 0.8)' });
    expect(by.preset_bold_caption).toMatchObject({ fontFamily: '"Anton", sans-serif', fontSize: 46, color: '#000000', backgroundColor: '#FFE600', borderRadius: 12, padding: '8px 18px' });
    expect(by.preset_tech_code).toMatchObject({ fontFamily: '"Space Grotesk", sans-serif', color: '#10B981', backgroundColor: '#064E3B' });
    expect([by.preset_mirror_cyber_neon!.fontFamily, by.preset_mirror_emerald!.fontFamily, by.preset_mirror_rose!.fontFamily, by.preset_mirror_silver!.gradient!.colors]).toEqual([
      '"Space Grotesk", sans-serif', '"Playfair Display", serif', '"Be Vietnam Pro", sans-serif', ['#F8FAFC', '#64748B'],
    ]);
    expect(GRADIENT_BARS.map((b) => b.name)).toEqual(['Dark Slate (Tin Tức Chuẩn)', 'Breaking Red (Tin Nóng)', 'Navy Blue (Thời Sự)', 'Deep Purple (Điện Ảnh)', 'Emerald (Kinh Tế)']);
  });
});
