// The saved document: fields the editor does not own survive, the voice
// rule for video scenes, the length, and a signature that sees every change.
import { describe, expect, it } from 'vitest';
import { buildSavePayload, payloadSignature } from '@/studio/editor/save-payload';
import { studioStateFromProject } from '@/studio/editor/studio-state';

const base = { project_id: 'p', custom_field: { keep: true }, scenes: [{ scene_id: 1, title: 'A', duration_sec: 2 }, { scene_id: 2, title: 'B', duration_sec: 3 }] };

describe('save payload', () => {
  it('keeps unknown fields, defaults the title, and counts no length without media or audio', () => {
    const p = buildSavePayload(studioStateFromProject('p', base));
    expect(p.custom_field).toEqual({ keep: true });
    expect([p.title, p.duration_sec, p.bg_color, p.studio_config?.version]).toEqual(['Slide 1', 0, '#FAF7EF', '2.0']);
    const withVoice = studioStateFromProject('p', { ...base, audio_url: '/v.mp3' });
    expect(buildSavePayload(withVoice).duration_sec).toBe(5);
  });

  it('forces the voice volume to 0 when it is muted over video scenes', () => {
    const st = studioStateFromProject('p', { ...base, scenes: [{ scene_id: 1, duration_sec: 2, video_url: 'asset://localhost/%2Fhome%2Fu%2Fa.mp4' }], audio_url: '/v.mp3' });
    st.audio.voiceMuted = true;
    const p = buildSavePayload(st);
    expect(p.voice_volume).toBe(0);
    expect(p.scenes![0]!.local_video_path).toBe('/home/u/a.mp4');
  });

  it.each([
    ['a look', (s: ReturnType<typeof studioStateFromProject>) => (s.scenes[0]!.lut_id = 'teal')],
    ['a transition', (s: ReturnType<typeof studioStateFromProject>) => (s.scenes[1]!.transition_out = { name: 'wipe' })],
    ['an extra track', (s: ReturnType<typeof studioStateFromProject>) => s.audio.extraTracks.push({ id: 'x', name: 'x', url: '/x.wav', start_sec: 0, duration_sec: 1, volume: 1, muted: false, type: 'custom' })],
    ['a caption position', (s: ReturnType<typeof studioStateFromProject>) => (s.captions.origPosY = 50)],
  ])('changes the signature for %s alone, never for the save time', (_n, change) => {
    const st = studioStateFromProject('p', base);
    const before = payloadSignature(buildSavePayload(st, new Date(0)));
    expect(payloadSignature(buildSavePayload(st, new Date(1e12)))).toBe(before);
    change(st);
    expect(payloadSignature(buildSavePayload(st))).not.toBe(before);
  });
});
