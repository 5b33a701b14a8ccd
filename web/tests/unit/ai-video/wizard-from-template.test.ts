// A template of a wizard style prepares the wizard (language, the style's own
// settings, the script, step 2); a refused draft write leaves no older draft;
// the VOX paper themes' titles.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { templateRoute, wizardFromTemplate, type TemplateApplyRequest, type TemplateRecord } from '@/ai-video/templates';
import { initialWizardState, resetWizard } from '@/ai-video/wizard-state';
import { DRAFT_KEY, VI_FEMALE, VI_MALE, sampleTurns, writeDraft } from '@/ai-video/wizard-rules';
import { PAPER_PALETTES } from '@/studio/drawer/rules';

const prepared = (template: TemplateRecord, r: Omit<TemplateApplyRequest, 'template'> = {}, vietnamese = true) => {
  const style = String(template.visual_style);
  const reset = resetWizard({ ...initialWizardState(vietnamese), aspectRatio: '9:16', maxChars: 750 }, vietnamese, style);
  return wizardFromTemplate(reset, { template, ...r }, template, style, vietnamese);
};

describe('a template into the wizard', () => {
  it('"whiteboard_stream_hand" takes the wizard road and opens step 2 with the template\'s script in both fields', () => {
    const template = { id: 'wb', visual_style: 'whiteboard_stream_hand', default_params: { script: 'Kịch bản mẫu' } };
    expect(templateRoute({ template }, true, false)).toBe('wizard');
    const w = prepared(template, { prompt: 'Ý tưởng', aspectRatio: '1:1' });
    expect([w.step, w.visualStyle, w.scriptText, w.customNarrationText, w.prompt, w.aspectRatio, w.selectedLang]).toEqual([
      '2', 'whiteboard_stream_hand', 'Kịch bản mẫu', 'Kịch bản mẫu', 'Ý tưởng', '1:1', 'vi',
    ]);
  });

  it.each([
    ['default_params.language first', { badge: 'English', default_params: { language: 'ja' } }, true, 'ja'],
    ['an English badge', { badge: '🇬🇧 English' }, true, 'en-US'],
    ['a Chinese badge', { badge: '中文' }, false, 'zh'],
    ['else the interface (vi)', {}, true, 'vi'],
    ['else the interface (en)', {}, false, 'en-US'],
  ])('language: %s', (_n, extra, vietnamese, lang) => {
    expect(prepared({ id: 'x', visual_style: 'whiteboard_stream_hand', ...extra }, {}, vietnamese).selectedLang).toBe(lang);
  });

  it.each([
    ['narration_script when no script', { narration_script: 'Lời dẫn' }, 'Lời dẫn'],
    ['script first', { script: 'A', narration_script: 'B' }, 'A'],
    ['none: empty', {}, ''],
  ])('script: %s', (_n, dp, script) => {
    expect(prepared({ id: 'x', visual_style: 'character_animation', default_params: dp }).scriptText).toBe(script);
  });

  it.each([
    ['a podcast template id: the podcast look in 16:9', { template_id: 'dialogue_podcast_studio_en' }, {}, 'podcast_dual', '16:9'],
    ['podcast_mode set', {}, { podcast_mode: true }, 'podcast_dual', '16:9'],
    ['its own look', {}, { character_subtype: 'cartoon_2d' }, 'cartoon_2d', '9:16'],
    ['else pixar_3d', {}, {}, 'pixar_3d', '9:16'],
  ])('dialogue look: %s', (_n, extra, dp, look, ratio) => {
    const w = prepared({ id: 'd', visual_style: 'dialogue_scene', ...extra, default_params: dp });
    expect([w.characterSubtype, w.aspectRatio]).toEqual([look, ratio]);
  });

  it.each([
    ['English', 'en-US', ['Alex', 'af_bella'], ['Emma', 'am_adam'], sampleTurns('en')],
    ['Chinese', 'zh', [VI_FEMALE, 'zh_xiaoyan'], [VI_MALE, 'zh_yunxi'], sampleTurns('zh')],
    ['Vietnamese', 'vi', [VI_FEMALE, VI_FEMALE], [VI_MALE, VI_MALE], sampleTurns('vi')],
  ])('dialogue speakers and sample turns in %s', (_n, language, [aName, aVoice], [bName, bVoice], turns) => {
    const w = prepared({ id: 'd', visual_style: 'dialogue_scene', default_params: { language } });
    expect(w.speakerA).toEqual({ name: aName, gender: 'female', voice_engine: 'orlune', voice_name: aVoice, language_code: language });
    expect(w.speakerB).toEqual({ name: bName, gender: 'male', voice_engine: 'orlune', voice_name: bVoice, language_code: language });
    expect(w.dialogueTurns).toEqual(turns);
  });

  it('a dialogue template\'s own names and turns win', () => {
    const turns = [{ id: 'x', speaker: 'B', text: 'Xin chào' }];
    const w = prepared({ id: 'd', visual_style: 'dialogue_scene', default_params: { speaker_a_name: 'Lan', speaker_b_name: 'Minh', dialogue_turns: turns } });
    expect([w.speakerA.name, w.speakerB.name, w.dialogueTurns]).toEqual(['Lan', 'Minh', turns]);
  });

  it.each([
    ['financial theme given', 'financial_editorial_motion', { financial_theme: 'market_green_purple' }, { theme: 'market_green_purple', maxChars: 1200 }],
    ['financial default', 'financial_editorial_motion', {}, { theme: 'dark_gold', maxChars: 1200 }],
    ['VOX known theme and tone', 'vox_collage', { vox_paper_theme: 'sepia_amber', script_style: 'storytelling' }, { vox: 'sepia_amber', tone: 'storytelling', maxChars: 1200 }],
    ['VOX unknown theme and tone', 'vox_paper_cutout', { vox_paper_theme: 'neon', script_style: 'documentary' }, { vox: 'auto', tone: 'explainer', maxChars: 1200 }],
    ['another style keeps its length', 'handdrawn_fast_doodle', { financial_theme: 'market_green_purple' }, { theme: 'dark_gold', maxChars: 750 }],
  ])('%s', (_n, style, dp, want) => {
    const w = prepared({ id: 's', visual_style: style, default_params: dp });
    const got: Record<string, unknown> = { maxChars: w.maxChars };
    if ('theme' in want) got.theme = w.financialConfig.theme;
    if ('vox' in want) Object.assign(got, { vox: w.voxPaperTheme, tone: w.scriptStyle });
    expect(got).toEqual(want);
  });
});

describe('the draft write', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('a refused write removes the older draft; an accepted one replaces it', () => {
    const store = new Map<string, string>([[DRAFT_KEY, JSON.stringify({ prompt: 'cũ' })]]);
    let full = true;
    vi.stubGlobal('localStorage', {
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => {
        if (full) throw new DOMException('quota', 'QuotaExceededError');
        store.set(k, v);
      },
      removeItem: (k: string) => void store.delete(k),
    });
    writeDraft({ prompt: 'mới', speakerA: { image_url: 'data:image/png;base64,' + 'A'.repeat(64) } });
    expect(store.has(DRAFT_KEY)).toBe(false);
    full = false;
    writeDraft({ prompt: 'mới hơn' });
    expect(JSON.parse(store.get(DRAFT_KEY)!)).toMatchObject({ prompt: 'mới hơn' });
  });
});

describe('the VOX paper themes', () => {
  it('carry one pair of titles, shared by the wizard\'s picker and the studio drawer', () => {
    expect(PAPER_PALETTES.map((p) => [p.id, p.titleVi, p.title])).toEqual([
      ['auto', 'Tự chọn theo chủ đề', 'Match the subject'],
      ['vintage_newspaper', 'Báo cổ · Đỏ trầm', 'Vintage · Crimson'],
      ['dark_archive', 'Hồ sơ tối · Đỏ sáng', 'Dark archive · Red'],
      ['blueprint_grid', 'Bản vẽ · Xanh lam', 'Blueprint · Blue'],
      ['botanical_emerald', 'Thiên nhiên · Xanh lục', 'Botanical · Emerald'],
      ['sepia_amber', 'Tư liệu · Nâu hổ phách', 'Archive · Sepia amber'],
    ]);
  });
});
