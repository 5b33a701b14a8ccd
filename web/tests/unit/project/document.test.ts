// The document rules: unknown fields survive, caption lists and style are made
// consistent, the cloud copy, media names and the merged project page.
import { describe, expect, it } from 'vitest';
import { asset, installShell } from './fakes';
import {
  hydrateProjectMedia,
  loadProjectLocal,
  mediaBaseName,
  mergeProjectPage,
  rememberPersistedMedia,
  saveProjectLocal,
  toCloudSafeProject,
  type MotionProject,
} from '@/project';

const SEG = [{ id: 1, start: 0, end: 1.5, text: 'xin chào', words: [{ word: 'xin', start: 0, end: 0.5, score: 0.9 }] }];
const TR = [{ id: 1, start: 0, end: 1.5, text: 'hello', words: [] }];

describe('unknown fields', () => {
  const doc: MotionProject = {
    project_id: 'p1',
    title: 'Dự án',
    future_field: { nested: [1, 'two', { three: null }] },
    studio_config: { version: '2.0', new_panel: { a: 1 }, fx_config: { transition_type: 'wipe_diagonal', later: true } },
    scenes: [
      {
        scene_id: 's1',
        render_spec: { version: 'vox-scene-v1', slots: [{ k: 'v' }] },
        elements: [{ id: 'e1', type: 'text', content: 'hi', custom_anim: { spring: 3 } }],
        unknown_scene_field: 42,
      },
    ],
  };

  it('round-trips through project.json and the browser copies unchanged', async () => {
    let written = '';
    const shell = installShell({
      save_project_json_file: (a: Record<string, unknown>) => {
        written = String(a.jsonData);
        return '/home/u/p1/project.json';
      },
      load_project_json_file: () => written,
      find_project_voice_file: null,
    });
    expect(await saveProjectLocal('p1', doc)).toBe(true);
    const onDisk = JSON.parse(written);
    expect(onDisk.future_field).toEqual(doc.future_field);
    expect(onDisk.studio_config).toEqual(doc.studio_config);
    expect(onDisk.scenes[0].unknown_scene_field).toBe(42);
    expect(onDisk.scenes[0].render_spec).toEqual(doc.scenes![0]!.render_spec);
    expect(onDisk.scenes[0].elements[0]).toEqual(doc.scenes![0]!.elements![0]);
    expect(onDisk.updated_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    const loaded = await loadProjectLocal('p1');
    expect(loaded?.future_field).toEqual(doc.future_field);
    expect(loaded?.scenes?.[0]?.elements?.[0]).toEqual(doc.scenes![0]!.elements![0]);
    expect(shell.names()).toContain('load_project_json_file');
    // The caller's document is not touched by the save.
    expect(doc.updated_at).toBeUndefined();
  });
});

describe('caption consistency', () => {
  it('copies a list found only in studio_config.captions_config to every name and the first scene', async () => {
    const out = await hydrateProjectMedia({
      project_id: 'c',
      subtitle_mode: 'off',
      studio_config: { captions_config: { whisper_original_segments: SEG } },
      scenes: [{ scene_id: 'a' }, { scene_id: 'b' }],
    });
    for (const name of [
      'whisper_original_segments', 'original_caption_segments', 'subtitles_original',
      'caption_segments', 'whisper_segments', 'subtitles',
    ]) {
      expect(out[name], name).toEqual(SEG);
      expect(out.scenes![0]![name], `scene ${name}`).toEqual(SEG);
    }
    expect(out.whisper_translated_segments).toEqual([]);
    expect(out.scenes![1]!.caption_segments).toBeUndefined();
    expect(out.subtitle_mode).toBe('original');
    expect(out.show_whisper_subs).toBe(true);
  });

  it.each([
    ['both lists', { original_caption_segments: SEG, translated_caption_segments: TR }, undefined, 'bilingual', SEG],
    ['translated only', { subtitles_translated: TR }, undefined, 'translated', TR],
    ['a chosen mode stays', { whisper_segments: SEG }, 'translated', 'translated', SEG],
  ])('%s', async (_name, lists, mode, expected, shown) => {
    const out = await hydrateProjectMedia({ project_id: 'c', subtitle_mode: mode, show_whisper_subs: false, ...lists });
    expect(out.subtitle_mode).toBe(expected);
    expect(out.caption_segments).toEqual(shown);
    expect(out.show_whisper_subs).toBe(false);
  });

  it('takes the first scene lists when the project has none', async () => {
    const out = await hydrateProjectMedia({ project_id: 'c', scenes: [{ whisper_translated_segments: TR }] });
    expect(out.subtitles_translated).toEqual(TR);
    expect(out.subtitles).toEqual(TR);
  });

  it('leaves a document without captions without lists', async () => {
    const out = await hydrateProjectMedia({ project_id: 'c' });
    expect(out.caption_segments).toBeUndefined();
    expect(out.subtitle_mode).toBeUndefined();
  });
});

describe('caption style defaults', () => {
  it('fills every default on an empty document', async () => {
    const out = await hydrateProjectMedia({ project_id: 'd' });
    expect(out).toMatchObject({
      caption_preset_style: 'karaoke_glow',
      caption_font_size: 28,
      caption_font_family: 'Outfit, Montserrat, sans-serif',
      trans_caption_font_family: 'Outfit, Montserrat, sans-serif',
      caption_text_color: '#FFFFFF',
      caption_highlight_color: '#FACC15',
      caption_width_percent: 90,
      trans_caption_font_weight: 'bold',
      caption_font_style: 'normal',
      caption_text_decoration: 'none',
      trans_caption_text_align: 'center',
      caption_text_transform: 'none',
      caption_is_glass: false,
      trans_caption_glass_blur: 12,
      caption_glass_opacity: 0.75,
      caption_blend_mode: 'normal',
      trans_caption_opacity: 1,
      subs_pos_y: 82,
      subs_pos_x: 50,
      trans_caption_preset_style: 'block_white_on_black',
      trans_caption_font_size: 16,
      trans_caption_highlight_color: '#67E8F9',
      trans_subs_pos_y: 88,
      trans_subs_pos_x: 50,
    });
  });

  it('takes project, then caption configuration, then settings, then first scene', async () => {
    const out = await hydrateProjectMedia({
      project_id: 'd',
      caption_text_color: '', // empty text: next source
      caption_font_size: 0, // zero size: next source
      caption_opacity: 0, // numeric: only a missing value is replaced
      caption_is_glass: false,
      caption_font_weight: 400,
      studio_config: {
        captions_config: {
          text_color: '#111111',
          font_size: 40,
          preset: 'neon',
          trans_position_y: 70,
          caption_highlight_color: '#222222',
        },
        captions: { font_family: 'Ignored' },
        settings: { subs_pos_x: 33 },
      },
      scenes: [{ caption_font_family: 'Scene Font', caption_glass_blur: 5 }],
    });
    expect(out.caption_text_color).toBe('#111111');
    expect(out.caption_font_size).toBe(40);
    expect(out.caption_opacity).toBe(0);
    expect(out.caption_is_glass).toBe(false);
    expect(out.caption_font_weight).toBe(400);
    expect(out.caption_preset_style).toBe('neon');
    expect(out.trans_subs_pos_y).toBe(70);
    expect(out.caption_highlight_color).toBe('#222222');
    expect(out.subs_pos_x).toBe(33);
    expect(out.caption_font_family).toBe('Scene Font');
    expect(out.caption_glass_blur).toBe(5);
  });
});

describe('toCloudSafeProject', () => {
  it('drops runtime fields, replaces blob URLs and restores remote picture URLs', () => {
    rememberPersistedMedia('p', 'blob:http://x/el', '/home/u/media/el.png', asset('/home/u/media/el.png'));
    const remote = 'https://cdn.example.com/pic.png';
    const local = asset('/home/u/.local/share/com.orlune.fennick/projects/p/media/scene_1_asset_1_pic.png');
    const doc: MotionProject = {
      project_id: 'p',
      _rawAudioFile: new Blob(['x']),
      _isLiveInMemory: true,
      audio_url: 'blob:http://x/voice',
      local_audio_path: '/home/u/voice.mp3',
      bgm_url: 'blob:http://x/bgm',
      scenes: [
        {
          _rawFile: new Blob(['v']),
          _videoEl: {},
          video_url: 'blob:http://x/v',
          local_video_path: '/home/u/v.mp4',
          image_url: local,
          code: `const a = "${local}";`,
          elements: [{ id: 'e', media_url: 'blob:http://x/el', _rawFile: new Blob(['e']) }],
          image_asset_cache: { [remote]: { asset_url: local, local_path: '/x' } },
        },
      ],
    };
    const out = toCloudSafeProject(doc);
    expect(out._rawAudioFile).toBeUndefined();
    expect(out._isLiveInMemory).toBeUndefined();
    expect(out.audio_url).toBe('/home/u/voice.mp3');
    expect(out.bgm_url).toBe('');
    const s = out.scenes![0]!;
    expect(s._rawFile).toBeUndefined();
    expect(s._videoEl).toBeUndefined();
    expect(s.video_url).toBe('/home/u/v.mp4');
    expect(s.image_url).toBe(remote);
    expect(s.code).toBe(`const a = "${remote}";`);
    expect(s.elements![0]).toEqual({ id: 'e', media_url: '/home/u/media/el.png' });
    expect(s.image_asset_cache).toEqual(doc.scenes![0]!.image_asset_cache);
    expect(doc.scenes![0]!._rawFile).toBeInstanceOf(Blob);
  });
});

describe('media names', () => {
  it.each([
    ['  clip one.mov ', 'clip_one.mov'],
    ['Lo-fi Beat #2.mp3', 'Lo-fi_Beat_2.mp3'],
    ['Giọng đọc.mp3', 'Gi_ng_c.mp3'],
    ['a/b\\c?.png', 'a_b_c_.png'],
  ])('%j → %j', (given, expected) => {
    expect(mediaBaseName(given)).toBe(expected);
  });
});

describe('mergeProjectPage', () => {
  const local = [{ project_id: 'l1' }, { project_id: 'l2' }, { project_id: 'l3' }];
  const cloud = [{ project_id: 'c1' }, { project_id: 'l2' }, { id: 'c2' }, { project_id: 'c3' }];
  const ids = (xs: { project_id?: string; id?: string }[]) => xs.map((x) => x.project_id ?? x.id);
  it.each([
    [0, 10, ['l1', 'l2', 'l3', 'c1', 'c2', 'c3']],
    [0, 2, ['l1', 'l2']],
    [2, 3, ['l3', 'c1', 'c2']],
    [5, 2, ['c1', 'c2']],
    [0, 0, []],
  ])('offset %i limit %i', (offset, limit, expected) => {
    expect(ids(mergeProjectPage(local, cloud, offset, limit))).toEqual(expected);
  });
});
