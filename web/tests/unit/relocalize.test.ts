// A language version of a paper-cutout project: which texts are collected
// from each kind of scene, how the translations are written back (code that
// still parses, refitted sizes, rescaled timings) and how the new project is
// built, copied and cleaned up, the source left as it was.
import { describe, expect, it } from 'vitest';
import { collectScene, initialTranslations, loadTypeScript, parseScene, type SceneBundle } from '@/relocalize/collect';
import { CANCELLED, createLocalizedProject, localizeScene, type CreationDeps } from '@/relocalize/localize';
import { defaultVoice, generateNarrationAudio, MISSING_TRANSLATION, SCRIPT_REPLACED, translateBundles, type LocalizationCloud } from '@/relocalize/flow';
import { DEFAULT_VOICES } from '@/i18n/language-voice-tables';
import type { MotionProject, ProjectScene } from '@/project/types';
import { CONFIG_CODE, voxProject } from '../fixtures/vox-project';

const ts = await loadTypeScript();
interface Spec {
  clock: { timing_ratios: { context_enter_sec: number } } & Record<string, unknown>;
  text: Record<string, unknown>;
  exit: { travel_sec: number };
  identity: Record<string, unknown>;
}
const scenes = () => voxProject().scenes as ProjectScene[];
const texts = (b: SceneBundle) => Object.fromEntries(b.items.map((i) => [i.id.replace(/^scene_\d+\./, ''), i.text]));
const jsxId = (code: string, text: string) => 'jsx_' + code.indexOf(text);

/** Every item translated as "«text»", narrations as "Lời N". */
function translated(bundles: SceneBundle[], override: Record<string, string> = {}): Record<string, string> {
  const map = initialTranslations(bundles);
  for (const b of bundles) for (const i of b.items) map[i.id] = i.id === b.narrationId ? 'Lời ' + String(b.scene.scene_id) : '«' + i.text + '»';
  return { ...map, ...override };
}

describe('collecting a scene', () => {
  const [config, data, spec] = scenes().map((s) => collectScene(ts, s));

  it('takes the narration, meta, text overlays and the texts of the taken switch case', () => {
    expect(config!.kind).toBe('config');
    const code = CONFIG_CODE;
    expect(texts(config!)).toEqual({
      narration: 'Narration of scene 1.',
      'meta.title': 'Rivers',
      'overlay.0': 'Overlay words',
      [jsxId(code, '"Rivers feed the sea"')]: 'Rivers feed the sea',
      [jsxId(code, '"Rivers"')]: 'Rivers',
      [jsxId(code, '"feed the sea"')]: 'feed the sea',
      [jsxId(code, '"Every drop')]: 'Every drop travels far',
      [jsxId(code, '"Map"')]: 'Map',
      [jsxId(code, 'Water moves')]: 'Water moves',
    });
    // "2024" has no letter; the other cases are never entered
    expect(Object.values(texts(config!))).not.toContain('Skipped case');
  });

  it('walks DATA and the scene spec by key, skipping layout, colours and assets', () => {
    expect(data!.kind).toBe('data');
    expect(texts(data!)).toEqual({
      narration: 'Narration of scene 2.',
      'data.kicker': 'Chapter two',
      'data.headline': 'Clouds carry water',
      'data.support': 'Wind moves them inland',
      'data.plan.items.0.label': 'Rain',
    });
    expect(spec!.kind).toBe('spec');
    expect(texts(spec!)).toEqual({ narration: 'Narration of scene 3.', 'spec.text.kicker': 'Finale', 'spec.text.headline': 'The cycle repeats' });
  });

  it.each([
    [{ voice_transcript: '  ' }, 'Scene 7 thiếu lời dẫn. Hãy bổ sung script trước.'],
    [{ code: 'const CONFIG = {"index": 1};\nconst sec = 1;' }, 'Scene 7: custom CONFIG chưa hỗ trợ chuyển ngôn ngữ an toàn.'],
    [{ code: '// russia-editorial-v3\nconst CONFIG = {"index": 1};' }, 'Scene 7: custom CONFIG chưa hỗ trợ chuyển ngôn ngữ an toàn.'],
    [{ code: 'const DATA = { layout: {} };' }, 'Scene 7: DATA không phải JSON.'],
    [{ code: 'const DATA = {"layout": {}, "exit": {}};' }, 'Scene 7: DATA không được hỗ trợ.'],
    [{ code: 'export default () => null;', render_spec: { text: {} } }, 'Scene 7: chưa hỗ trợ sửa đầy đủ chữ/timing của code này.'],
    [{}, 'Scene 7: chưa hỗ trợ sửa đầy đủ chữ/timing của code này.'],
  ])('refuses %j', (fields, message) => {
    expect(() => collectScene(ts, { scene_id: 7, voice_transcript: 'Hello.', ...fields } as ProjectScene)).toThrow(message);
  });
});

describe('localising a scene', () => {
  const bundles = scenes().map((s) => collectScene(ts, s));

  it('writes code texts as literals that still parse, refits their sizes and warps sec', () => {
    const b = bundles[0]!;
    const tricky = 'back\\slash `tick` ${x} "quoted"\nline';
    const map = translated(bundles, {
      [`scene_1.${jsxId(CONFIG_CODE, '"feed the sea"')}`]: 'nuôi dưỡng biển cả mênh mông',
      [`scene_1.${jsxId(CONFIG_CODE, '"Every drop')}`]: 'x'.repeat(50),
      [`scene_1.${jsxId(CONFIG_CODE, 'Water moves')}`]: tricky,
    });
    const out = localizeScene(ts, b, map, 'vi', 180);
    const file = parseScene(ts, out.code!) as unknown as { parseDiagnostics: unknown[] };
    expect(file.parseDiagnostics).toEqual([]);
    expect(out.code).toContain('{' + JSON.stringify(tricky) + '}');
    expect(out.code).toContain('heading("«Rivers feed the sea»", ["«Rivers»", "nuôi dưỡng biển cả mênh mông"], 100, 200, 600, 35)');
    // note: three lines where there was one; label: the translation still fits
    expect(out.code).toContain('note(' + JSON.stringify('x'.repeat(50)) + ', 100, 900, 500, 40, 22)');
    expect(out.code).toContain('label("«Map»", 80, 1500, 0, 30)');
    expect(out.code).toContain('return heading("Skipped case"');
    expect(out.code).not.toMatch(/const sec = frame \/ fps;/);
    expect(out).toMatchObject({ voice_transcript: 'Lời 1', summary_text: 'Lời 1', language_code: 'vi', duration_frames: 180, duration_sec: 6, fps: 30, title: '«Rivers»' });
    expect(out.elements).toEqual([{ type: 'text', content: '«Overlay words»', start_sec: 1.2, end_sec: 2.4 }, { type: 'image', content: 'x' }]);
    expect(out.caption_segments).toBeUndefined();
    expect(out.render_spec).toBeUndefined();
  });

  it('rewrites DATA and its scene spec at the new length', () => {
    const out = localizeScene(ts, bundles[1]!, translated(bundles), 'vi', 180);
    const data = JSON.parse(/const DATA = (\{.*\});/.exec(out.code!)![1]!);
    expect(data).toMatchObject({
      headline: '«Clouds carry water»',
      frames: 180,
      fps: 30,
      plan: { narrative: 'Lời 2', systems: [{ id: 'flow', primitive: 'trace', start_frame: 14, end_frame: 95, exit_frame: 180 }], items: [{ label: '«Rain»' }] },
      colors: { label: 'not a text here' },
    });
    expect(data.context_enter_sec).toBeCloseTo(1.8, 6);
    expect(data.exit.start_sec).toBeCloseTo(6 - 1.62, 6);
    expect(data.exit.travel_sec).toBeCloseTo(1.62 - 0.18, 6);
    expect(out.code).toContain('fontSize: (DATA.support_font_size || 31) * U');
    const spec = out.render_spec as Spec;
    expect(spec.clock).toMatchObject({ fps: 30, duration_frames: 180, duration_sec: 6, timing_ratios: { short_factor: 1, delay_sec: 0.12 } });
    expect(spec.clock.timing_ratios.context_enter_sec).toBeCloseTo(1.8, 6);
    expect(spec.text.headline).toBe('«Clouds carry water»');
    expect(spec.identity).toMatchObject({ spec_revision: 2, content_hash: 'localized_vi_180' });
  });

  it('rewrites a scene-spec scene', () => {
    const out = localizeScene(ts, bundles[2]!, translated(bundles), 'vi', 120);
    const spec = out.render_spec as Spec;
    expect(spec.text).toMatchObject({ kicker: '«Finale»', headline: '«The cycle repeats»', support: '42' });
    expect(spec.clock).toMatchObject({ duration_frames: 120, duration_sec: 4, timing_ratios: { short_factor: 0.8, delay_sec: 0.12 * 0.8 } });
    expect(spec.clock.timing_ratios.context_enter_sec).toBeCloseTo(1.2, 6);
    expect(spec.exit.travel_sec).toBeCloseTo(0.96, 6);
    expect(spec.identity).toMatchObject({ spec_revision: 3, content_hash: 'localized_vi_120' });
  });

  it.each([
    [60, {}, 'Scene 1 ngắn hơn 3 giây; hãy sửa điểm chia hoặc audio.'],
    [90, { 'scene_1.meta.title': ' ' }, 'Thiếu bản dịch: scene_1.meta.title'],
  ])('refuses %d frames with %j', (n, override, message) => {
    expect(() => localizeScene(ts, bundles[0]!, translated(bundles, override), 'vi', n)).toThrow(message);
  });
});

describe('building the new project', () => {
  const audio = { url: 'blob:page/voice-new', duration: 18.5, extension: 'wav' };
  const boundaries = [0, 180, 360, 555];

  function deps(over: Partial<CreationDeps> = {}) {
    const persisted: [string, string, string, string][] = [];
    const saved: MotionProject[] = [];
    const deleted: string[] = [];
    const statuses: string[] = [];
    const d: CreationDeps = {
      persistMedia: async (id, src, name, prefix) => {
        persisted.push([id, src, name, prefix]);
        return { assetUrl: `asset://localhost/projects/${id}/${prefix}_${name}`, localPath: `/projects/${id}/${prefix}_${name}` };
      },
      saveProjectLocal: async (_id, doc) => (saved.push(doc), true),
      deleteProjectDir: async (id) => void deleted.push(id),
      isDesktop: () => true,
      newId: () => 'new-id',
      cancelled: () => false,
      status: (s) => statuses.push(s),
      ...over,
    };
    return { d, persisted, saved, deleted, statuses };
  }

  it('copies every medium into the new id, rewrites the addresses and leaves the source as it was', async () => {
    const source = voxProject();
    const before = JSON.stringify(source);
    const bundles = (source.scenes as ProjectScene[]).map((s) => collectScene(ts, s));
    const run = deps();
    const doc = await createLocalizedProject(ts, source, bundles, translated(bundles), 'vi', audio, boundaries, null, run.d);
    expect(JSON.stringify(source)).toBe(before);
    expect(run.persisted.map((p) => p.slice(2))).toEqual([
      ['localized_1.png', 'language_version'],
      ['localized_2.png', 'language_version'],
      ['localized_3.png', 'language_version'],
      ['localized_4.wav', 'language_version'],
    ]);
    expect(run.statuses).toEqual(['Đang copy media độc lập 1/4…', 'Đang copy media độc lập 2/4…', 'Đang copy media độc lập 3/4…', 'Đang copy media độc lập 4/4…', 'Đang lưu project ngôn ngữ mới…']);
    expect(run.saved).toEqual([doc]);
    expect(JSON.stringify(doc)).not.toMatch(/media\.test\/(a|b|c)\.png|blob:page/);
    expect(doc).toMatchObject({
      project_id: 'new-id',
      id: 'new-id',
      local_only: true,
      status: 'ready',
      title: 'Water · vi',
      fps: 30,
      duration_sec: 18.5,
      total_frames: 555,
      source_project_id: 'vox-source',
      source_project_revision: '2026-01-02T00:00:00.000Z',
      audio_url: 'asset://localhost/projects/new-id/language_version_localized_4.wav',
      local_audio_path: '/projects/new-id/language_version_localized_4.wav',
      script: 'Lời 1\n\nLời 2\n\nLời 3',
      subtitle_mode: 'original',
      cover_image_url: 'asset://localhost/projects/new-id/language_version_localized_1.png',
    });
    expect((doc.scenes as ProjectScene[]).map((s) => [s.start_frame, s.end_frame, s.duration_frames])).toEqual([
      [0, 180, 180],
      [180, 360, 180],
      [360, 555, 195],
    ]);
    // one caption per scene without recognised segments
    expect((doc.subtitles as unknown[]).length).toBe(3);
    // 15 s of the source is halfway through its second scene, so halfway through the new one
    expect(doc.timeline_effects).toEqual([{ id: 'fx', start_time: 9, duration: 3 }]);
    expect(run.deleted).toEqual([]);
  });

  it.each([
    ['cancelled', { cancelled: () => true }, CANCELLED],
    ['a copy without a local path', { persistMedia: async () => ({ assetUrl: 'asset://x', localPath: '' }) }, 'Không lưu được bản media độc lập trên SSD.'],
    ['a copy outside the new folder', { persistMedia: async () => ({ assetUrl: 'asset://x', localPath: '/projects/other/x.png' }) }, 'Media chưa được copy vào project mới.'],
    ['a refused save', { saveProjectLocal: async () => false }, 'Không lưu được project mới.'],
  ])('%s: fails and deletes only the new folder', async (_name, over, message) => {
    const source = voxProject();
    const bundles = (source.scenes as ProjectScene[]).map((s) => collectScene(ts, s));
    const run = deps(over as Partial<CreationDeps>);
    await expect(createLocalizedProject(ts, source, bundles, translated(bundles), 'vi', audio, boundaries, null, run.d)).rejects.toThrow(message);
    expect(run.deleted).toEqual(['new-id']);
  });
});

describe('translation and the audio request', () => {
  const bundles = scenes().flatMap((s) => [s, { ...s, scene_id: Number(s.scene_id) + 3 }]).map((s) => collectScene(ts, s as ProjectScene));

  it('translates three scenes at a time, one after another, and needs every item back', async () => {
    const log: string[] = [];
    let open = 0;
    const cloud = {
      translateVoxLocalization: async (items: unknown, from: string, to: string) => {
        open++;
        log.push(`start ${open} ${from}>${to}`);
        await new Promise((r) => setTimeout(r, 5));
        open--;
        return { items: (items as { id: string; text: string }[]).map((i) => ({ id: i.id, text: i.text.toUpperCase() })) };
      },
      generateScriptAndAudio: async () => ({}),
      transcribeCaptions: async () => ({}),
      getClonedVoices: async () => [],
    };
    const statuses: string[] = [];
    const map = await translateBundles(cloud, bundles, 'en-US', 'kr', (s) => statuses.push(s), () => false);
    expect(map!['scene_1.narration']).toBe('NARRATION OF SCENE 1.');
    expect(log).toEqual(['start 1 en-US>ko', 'start 2 en-US>ko', 'start 3 en-US>ko', 'start 1 en-US>ko', 'start 2 en-US>ko', 'start 3 en-US>ko']);
    expect(statuses).toEqual(['DeepSeek đang dịch lời dẫn và chữ của từng scene…', 'DeepSeek đang dịch scene 1–3/6…', 'DeepSeek đang dịch scene 4–6/6…']);
    const partial = { ...cloud, translateVoxLocalization: async () => ({ items: [{ id: 'scene_1.narration', text: 'x' }] }) };
    await expect(translateBundles(partial, bundles, 'en-US', 'vi', () => {}, () => false)).rejects.toThrow(MISSING_TRANSLATION);
  });

  it.each([
    [{ engine: 'clone', voice: '' }, 'vi', null, 'Hãy chọn mẫu giọng đã lưu.'],
    [{ engine: 'orlune', voice: 'x' }, 'th', null, 'Ngôn ngữ này hãy chọn Gemini Audio hoặc upload audio.'],
    [{ engine: 'gemini', voice: 'Puck' }, 'th', { script: 'rewritten', audio_url: 'u' }, SCRIPT_REPLACED],
  ])('refuses %j in %s', async (choice, language, answer, message) => {
    const cloud = { generateScriptAndAudio: async () => answer } as unknown as LocalizationCloud;
    await expect(generateNarrationAudio(cloud, 'p', ['a', 'b'], language, { rate: 1, style: 'tu_nhien', ...choice }, () => {})).rejects.toThrow(message);
  });

  it('asks for the reviewed script read verbatim, cloned voices by id', async () => {
    const sent: Record<string, unknown>[] = [];
    const cloud = { generateScriptAndAudio: async (r: Record<string, unknown>) => (sent.push(r), { script: ' a\n\nb ', audio_url: 'https://a/x.mp3' }) } as unknown as LocalizationCloud;
    expect(await generateNarrationAudio(cloud, 'p', ['a', 'b'], 'kr', { engine: 'clone', voice: 'v1', rate: 1.25, style: 'tin_tuc' }, () => {})).toBe('https://a/x.mp3');
    expect(sent[0]).toMatchObject({
      prompt: 'Read the supplied narration verbatim. Do not rewrite it.',
      script: 'a\n\nb',
      language_code: 'ko',
      voice_engine: 'custom_clone',
      voice_name: 'v1',
      custom_voice_id: 'v1',
      reading_style: 'tin_tuc',
      speaking_rate: 1.25,
    });
    expect(sent[0]!.idempotency_key).toMatch(/^vl_[0-9a-f]{64}$/);
  });

  it.each([
    ['clone', 'vi', 'v9'],
    ['gemini', 'vi', 'Puck'],
    ['orlune', 'vi', DEFAULT_VOICES.vi!.female],
    ['orlune', 'ja', 'jf_alpha'],
    ['orlune', 'th', 'af_bella'],
  ])('the %s voice for %s is %s', (engine, language, voice) => {
    expect(defaultVoice(engine, language, [{ voice_id: 'v9' }])).toBe(voice);
  });
});
