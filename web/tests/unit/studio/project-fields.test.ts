// Panel writes by project field name land in the editor's state and in the
// saved document; a field the editor does not model passes through.
import { describe, expect, it } from 'vitest';
import { applyProjectFields, subtitleFields, subtitleSettingsOf } from '@/studio/editor/project-fields';
import { buildSavePayload } from '@/studio/editor/save-payload';
import { studioStateFromProject } from '@/studio/editor/studio-state';
import { libraryMusicName } from '@/studio/editor/useStudioAudioHandlers';

const open = () => {
  const { scenes, ...doc } = studioStateFromProject('p', { project_id: 'p', dubbed_meta: { lang: 'en' }, scenes: [{ scene_id: 1, duration_sec: 2 }] });
  return { doc, scenes };
};

describe('project fields', () => {
  it.each([
    [{ whisper_translated_segments: [{ id: 1, start: 0, end: 1, text: 'Hi' }], subtitle_mode: 'bilingual' }, { whisper_translated_segments: [{ id: 1, start: 0, end: 1, text: 'Hi' }], subtitle_mode: 'bilingual', whisper_active_mode: 'bilingual' }],
    [{ caption_preset_style: 'neon', trans_subs_pos_y: 70 }, { caption_preset: 'neon', trans_subs_pos_y: 70 }],
    [{ bg_color: '#0F172A', bgm_volume: 1.5, show_scene_cards: true }, { bg_color: '#0F172A', bgm_volume: 1.5, show_scene_cards: true }],
    [{ image_provider: 'openai', dubbed_meta: undefined }, { image_provider: 'openai', dubbed_meta: undefined }],
    // a value of the wrong kind leaves the editor's own field as it was
    [{ subs_pos_y: 'top', caption_font_size: Number.NaN }, { subs_pos_y: 82, caption_font_size: 28 }],
  ])('%j is saved as %j', (fields, expected) => {
    const { doc, scenes } = open();
    const saved = buildSavePayload({ ...applyProjectFields(doc, fields), scenes }) as unknown as Record<string, unknown>;
    for (const [k, v] of Object.entries(expected)) expect([k, saved[k]]).toEqual([k, v]);
  });

  it('answers the same document when nothing applies', () => {
    const { doc } = open();
    expect(applyProjectFields(doc, { subs_pos_y: 'top' })).toBe(doc);
  });

  it('keeps a track look beyond its own fields as one record, and reads it back', () => {
    const { doc } = open();
    const once = applyProjectFields(doc, subtitleFields(doc, 'translated', { fontSize: 22, glass: true, textColor: '#FACC15' }));
    const twice = applyProjectFields(once, subtitleFields(once, 'translated', { blendMode: 'screen' }));
    expect(subtitleSettingsOf(twice).translated).toMatchObject({ fontSize: 22, glass: true, blendMode: 'screen', textColor: '#FACC15', preset: 'block_white_on_black' });
    expect(subtitleSettingsOf(twice).original).toMatchObject({ fontSize: 28, posY: 82 });
  });

  it.each([
    ['Lo-fi Chill (30s)', 'Lo-fi_Chill__30s_.mp3'],
    ['Nhạc Việt', 'Nh_c_Vi_t.mp3'],
    ['', 'bgm_track.mp3'],
  ])('a library track %j is stored as %j', (title, name) => expect(libraryMusicName(title)).toBe(name));
});
