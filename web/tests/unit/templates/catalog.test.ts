import { describe, expect, it } from 'vitest';
import {
  BuiltInTemplates, TemplateCategories, TemplateLanguageFilters, TemplateVideoCache, blankProjectStyle, categoryFor, filterCards, isVideoModelTemplate,
  mergeTemplates, setCloudTemplates, toGalleryCard, type TemplateRecord,
} from '@/templates/catalog';
import {
  TemplateDialogCatalog, appendMedia, buildApplyRequest, clampLength, dialogDefaults, oversizeMessage, presetFor, templateKind, type DialogForm,
} from '@/templates/dialog';

const cards = BuiltInTemplates.map(toGalleryCard);
const category = (id: string) => TemplateCategories.find((c) => c.id === id);
const ids = (list: { id: string }[]) => list.map((c) => c.id);

describe('catalogue tables', () => {
  it('holds the categories, language filters and built-in records in their order', () => {
    expect(TemplateCategories).toHaveLength(20);
    expect(ids(TemplateCategories.slice(0, 4))).toEqual(['all', 'music_video_studio', 'video_subtitle', 'business_short_video']);
    expect(TemplateLanguageFilters.map((l) => l.code)).toEqual(['all', 'en', 'vi', 'fr', 'zh', 'ko', 'ja', 'ms', 'id', 'th', 'es', 'pt', 'hi', 'bn']);
    expect(BuiltInTemplates.map((r) => [r.template_id, r.duration_sec])).toEqual([
      ['music_video_studio', 64], ['financial_editorial_motion_default', 60], ['universal_claude_quantum', 18], ['learn_language_video', 15],
      ['movie_short_subtitle', 15], ['video_news_short', 15], ['learn_language_chinese', 15], ['learn_language_japanese', 15],
      ['learn_language_korean', 15], ['animation_ads_image_veo', 15], ['ads_strobe_teaser', 12], ['ads_cinematic_showcase', 22],
      ['dialogue_podcast_studio_en', 30], ['vox_paper_cutout_template', 64],
    ]);
    expect(BuiltInTemplates[2]!.scenes).toHaveLength(3);
    expect(BuiltInTemplates[6]!.default_params).toMatchObject({ brand_name: 'Happy Chinese', brand_prefix: 'Listening', brand_tagline_top: '更好的中文 从现在开始 ♡' });
  });

  it('makes cards with their fallbacks', () => {
    expect(toGalleryCard({ id: 'x' })).toMatchObject({
      id: 'x', titleVi: 'x', titleEn: 'x', category: 'Video Phụ Đề', duration: '15s', usageCount: '50K', author: 'Fennick', avatar: '✨',
      coverUrl: '/assets/motion-styles/template_english_video.jpg', aspectClass: 'aspect-[9/16]',
    });
    expect(toGalleryCard({ template_id: 't', title_en: 'E', durationSec: 9, cover_url: 'c', cover_ios_url: 'ios' })).toMatchObject({ id: 't', titleVi: 'E', titleEn: 'E', duration: '9s', coverUrl: 'ios' });
  });
});

describe('gallery filters', () => {
  const all = { search: '', language: 'all', category: category('all') };
  it.each<[string, Partial<typeof all>, string[]]>([
    ['"vox" by style', { search: 'vox' }, ['vox_paper_cutout_template']],
    ['"  KOREAN " by title, trimmed', { search: '  KOREAN ' }, ['learn_language_korean']],
    ['"vi" records under "vi"', { language: 'vi', category: category('financial_editorial_motion') }, ['financial_editorial_motion_default']],
    ['"vi" records not under "en"', { language: 'en', category: category('financial_editorial_motion') }, []],
    ['by style list', { category: category('ads_strobe_teaser') }, ['ads_strobe_teaser']],
    ['by category name', { category: category('business_short_video') }, ['animation_ads_image_veo', 'ads_strobe_teaser', 'ads_cinematic_showcase']],
  ])('%s', (_, f, expected) => {
    expect(ids(filterCards(cards, { ...all, ...f }))).toEqual(expected);
  });

  it('shows a record without a language under every filter', () => {
    for (const l of TemplateLanguageFilters) expect(ids(filterCards(cards, { ...all, language: l.code }))).toContain('music_video_studio');
    expect(filterCards(cards, { ...all, language: 'vi' })).toHaveLength(14);
    expect(filterCards(cards, { ...all, language: 'en' })).toHaveLength(12);
  });

  it('chooses the initial category by id, then by style, else "all"', () => {
    expect(categoryFor(TemplateCategories, 'science_explainer')).toBe('science_explainer');
    expect(categoryFor(TemplateCategories, 'music_kinetic')).toBe('music_video_studio');
    expect(categoryFor(TemplateCategories, 'vox_collage')).toBe('motion_explainer');
    expect(categoryFor(TemplateCategories, 'nothing')).toBe('all');
    expect(blankProjectStyle(category('business_short_video')!)).toBe('business_short_video');
  });
});

describe('cloud merge', () => {
  it('adds a chip per unknown category id, once', () => {
    const cloud: TemplateRecord[] = [
      { template_id: 'n1', category: 'Video News', visual_style: 'news_cast' },
      { template_id: 'n2', category: 'Video News' },
      { template_id: 'f1', category: 'Financial Editorial Motion' },
      { template_id: 'm1', category: 'Music Video Studio 60fps' },
      { template_id: 'ads_strobe_teaser', category: 'Quảng Cáo Doanh Nghiệp', title_en: 'Cloud strobe' },
    ];
    const { records, categories } = mergeTemplates(cloud);
    expect(records.slice(0, 5)).toEqual(cloud);
    expect(records).toHaveLength(5 + 13);
    expect(records.filter((r) => r.template_id === 'ads_strobe_teaser')).toHaveLength(1);
    const added = categories.slice(TemplateCategories.length);
    expect(added).toEqual([
      { id: 'video_news', nameVi: 'Video News', nameEn: 'Video News', styles: ['news_cast'], icon: '🎬' },
      { id: 'music_video_studio_60fps', nameVi: 'Music Video Studio 60fps', nameEn: 'Music Video Studio 60fps', styles: ['music_video_studio_60fps'], icon: '🎬' },
      { id: 'quảng_cáo_doanh_nghiệp', nameVi: 'Quảng Cáo Doanh Nghiệp', nameEn: 'Quảng Cáo Doanh Nghiệp', styles: ['quảng_cáo_doanh_nghiệp'], icon: '🎬' },
      ...added.slice(3),
    ]);
    expect(ids(added)).not.toContain('financial_editorial_motion');
    expect(new Set(ids(categories)).size).toBe(categories.length);
  });

  it('flags video-model templates by style, id and the cloud list', () => {
    setCloudTemplates([{ template_id: 'veo_launch', visual_style: 'animation_ads_image_veo' }]);
    expect(['veo_launch', 'animation_ads_image_veo_2', 'animation_ads_image_veo'].map(isVideoModelTemplate)).toEqual([true, true, true]);
    expect([{ id: 'veo_launch' }, { visual_style: 'animation_ads_image_veo' }, { id: 'ads_strobe_teaser' }, 'x'].map((t) => isVideoModelTemplate(t))).toEqual([true, true, false, false]);
    setCloudTemplates(null);
    expect(isVideoModelTemplate('veo_launch')).toBe(false);
  });
});

describe('demo video address', () => {
  it.each<[string | undefined, string | undefined, string]>([
    ['/templates/strobe_teaser_demo.mp4', 'https://h/x.mp4', '/templates/strobe_teaser_demo.mp4'],
    ['/templates/other.mp4', undefined, ''],
    ['/templates/other.mp4', 'https://h/x.mp4', 'https://h/x.mp4'],
    ['/local/x.mp4', '', '/local/x.mp4'],
    [undefined, undefined, ''],
  ])('local %s, remote %s', (local, remote, expected) => {
    expect(TemplateVideoCache.resolveTemplateVideo(local, remote)).toBe(expected);
  });

  it('answers none where there is no Cache Storage', async () => {
    expect(await TemplateVideoCache.precacheVideo('https://h/x.mp4')).toBeUndefined();
    expect(await TemplateVideoCache.lookupCachedVideo('https://h/x.mp4')).toBeUndefined();
  });
});

const dialogRecord = (id: string) => TemplateDialogCatalog.find((r) => r.id === id)!;

describe('dialog rules', () => {
  it.each<[string, TemplateRecord, string]>([
    ['music by id', { id: 'music_video' }, 'music'],
    ['music by style', { visual_style: 'music_video_studio', template_id: 'learn_language_x' }, 'music'],
    ['movie', { template_id: 'movie_short_subtitle' }, 'movie'],
    ['news', { visual_style: 'video_news_short' }, 'news'],
    ['language by id prefix', { id: 'learn_language_custom' }, 'language'],
    ['language by style', { visual_style: 'video_subtitle' }, 'language'],
    ['video model', { id: 'animation_ads_image_veo' }, 'video_model'],
    ['copy', { id: 'ads_strobe_teaser' }, 'copy'],
  ])('kind: %s', (_, t, kind) => {
    expect(templateKind(t)).toBe(kind);
  });

  it('derives the defaults of bare copy and video-model records', () => {
    expect(dialogDefaults({ id: 'plain' }, true)).toMatchObject({ lengthSec: 12, imageLimit: 10, hook: 'SIÊU PHẨM MỚI', solid: 'SPECIAL', outline: 'CHOICE', badge: '💎 AI VIDEO', usage: '50K' });
    expect(dialogDefaults({ id: 'plain' }, false)).toMatchObject({ hook: 'NEW ARRIVAL', slogan: '⚡ EXPERIENCE LUXURY - ORDER NOW' });
    expect(dialogDefaults({ visual_style: 'animation_ads_image_veo' }, true)).toMatchObject({ lengthSec: 15, imageLimit: 5 });
    expect(dialogDefaults(dialogRecord('ads_strobe_teaser'), false)).toMatchObject({ lengthSec: 11.7, imageLimit: 3, solid: 'STAY', outline: 'TUNED', demoUrl: '/templates/strobe_teaser_demo.mp4' });
    expect(dialogDefaults(dialogRecord('movie_short_subtitle'), true)).toMatchObject({ hook: '', solid: '', outline: '', slogan: '' });
    expect(dialogDefaults({ local_video_path: '/templates/gone.mp4' }, true).demoUrl).toBe('');
  });

  it('picks the language preset by id or badge', () => {
    expect([{ id: 'learn_language_chinese' }, { badge: '🇯🇵 TIẾNG NHẬT' }, { template_id: 'x_korean' }, { id: 'learn_language_video' }].map((t) => presetFor(t).id)).toEqual([
      'learn_chinese', 'learn_japanese', 'learn_korean', 'learn_english',
    ]);
  });

  it('accepts 100 MB and refuses one byte more', () => {
    expect(oversizeMessage([{ name: 'a.mp4', size: 104_857_600 }], true)).toBeUndefined();
    expect(oversizeMessage([{ name: 'ok.mp4', size: 1 }, { name: 'b.mp4', size: 104_857_601 }], true)).toBe(
      '⚠️ Video "b.mp4" quá lớn (100.0 MB). Giới hạn tối đa là 100 MB. Vui lòng nén video hoặc chọn tệp nhỏ hơn.',
    );
    expect(oversizeMessage([{ name: 'c.mov', size: 150 * 1024 * 1024 }], false)).toBe(
      '⚠️ Video "c.mov" is too large (150.0 MB). Maximum size allowed is 100 MB. Please compress or choose a smaller file.',
    );
  });

  it('bounds lengths and the media count', () => {
    expect([clampLength(200, 3, 180), clampLength(1.2, 3, 180), clampLength(41.2, 3, 180, true), clampLength(70, 5, 60), clampLength(4, 5, 60)]).toEqual([180, 3, 42, 60, 5]);
    expect(appendMedia([], ['a', 'b', 'c', 'd'], 3)).toEqual(['a', 'b', 'c']);
    expect(appendMedia(['a'], ['b', 'c'], 2)).toEqual(['a', 'b']);
  });
});

const emptyForm: DialogForm = {
  title: 'Strobe', defaultLength: 12, templateMusic: 'beat.mp3', prompt: '', songTitle: '', media: [], uploadedTrack: '', lengthSec: 0, aspectRatio: '9:16',
  resolution: '720p', coverFrame: '', musicPreset: 'geometric-bauhaus', audioPath: '', srtPath: '', lyricsText: '', hook: ' ', cta: '', solid: '', outline: '',
  slogan: '', brandCompany: '', brandName: '', titlePrimary: '', tagline1: '', tagline2: '', sloganPrice: '', brandPrefix: '', translation: '',
  vocab: [{ word: ' ', pos: '', meaning: '' }], headerTitle: '', blur: 24, headline: ' H ', metaTag: '', source: '', logoText: '', logoUrl: '',
  gradientColor: '#991B1B', gradientOpacity: 0.95, gradientHeight: 46, background: '', segments: [{ start: 0, end: 1, text: 'x' }], translations: [],
};

describe('application request', () => {
  it('fills the language kind\'s emptied texts with the English preset', () => {
    const r = buildApplyRequest({ id: 'learn_language_video' }, 'language', { ...emptyForm, background: 'bg.jpg' });
    expect(r).toMatchObject({
      visualStyle: 'learn_language_video', prompt: 'Strobe', hookText: 'Better English, Brighter You ♡',
      sloganText: 'Sometimes the best opportunities come when you least expect them.', brandName: 'Listen & Learn', brandPrefix: 'Listening',
      translatedQuote: 'Đôi khi, những cơ hội tốt nhất đến vào lúc bạn ít ngờ tới nhất.', bgImageUrl: 'bg.jpg', durationSec: 12, bgmUrl: 'beat.mp3',
      whisperSegments: [{ start: 0, end: 1, text: 'x' }],
    });
    expect(r.vocabItems).toEqual([
      { word: 'opportunity', pos: '(n.)', meaning: 'cơ hội' }, { word: 'expect', pos: '(v.)', meaning: 'mong đợi, kỳ vọng' }, { word: 'least', pos: '(adv.)', meaning: 'ít nhất, ít' },
    ]);
  });

  it('sends the copy title, the music fallback prompt and the news fields', () => {
    const copy = buildApplyRequest({ id: 'ads_strobe_teaser' }, 'copy', { ...emptyForm, media: ['a', 'b'] });
    expect(copy).toMatchObject({ prompt: 'Strobe', visualStyle: undefined, hookText: undefined, brandName: 'Fennick', videoUrl: 'a', bgImageUrl: 'b', productImages: ['a', 'b'] });
    expect(buildApplyRequest({ id: 'music_video_studio' }, 'music', { ...emptyForm, audioPath: '/s.mp3' })).toMatchObject({ prompt: 'Fennick Music Video', bgmUrl: '/s.mp3', durationSec: 0, musicPreset: 'geometric-bauhaus', audioPath: '/s.mp3' });
    const news = buildApplyRequest({ id: 'video_news_short' }, 'news', emptyForm);
    expect(news).toMatchObject({ headlineText: 'H', gradientHeightPercent: 46, whisperSegments: [], whisperTranslatedSegments: [] });
  });
});

describe('packaged template media', () => {
  it('is all written by the media script', async () => {
    const fs = await import('node:fs');
    const script = fs.readFileSync(new URL('../../../scripts/make-template-media.mjs', import.meta.url), 'utf8');
    const { LanguageTemplatePresets, PACKAGED_DEMOS, SAMPLE_BEAT_URL } = await import('@/templates/catalog');
    const { SAMPLE_MENU_PICTURE, SAMPLE_PRODUCT_COVER } = await import('@/compact-editor/rules');
    const addresses = new Set<string>([
      ...PACKAGED_DEMOS,
      SAMPLE_BEAT_URL,
      SAMPLE_MENU_PICTURE,
      SAMPLE_PRODUCT_COVER,
      ...LanguageTemplatePresets.map((p) => p.background),
    ]);
    const walk = (x: unknown) => {
      if (typeof x === 'string' && /^\/(templates|assets\/motion-styles)\//.test(x)) addresses.add(x);
      else if (x && typeof x === 'object') Object.values(x).forEach(walk);
    };
    walk([BuiltInTemplates, TemplateDialogCatalog]);
    expect(addresses.size).toBeGreaterThan(15);
    for (const a of addresses) {
      const file = a.split('/').pop()!;
      const cover = /^cover-(.+)\.jpg$/.exec(file);
      const background = /^template_(.+)_video\.jpg$/.exec(file);
      const named = cover ? `  ${cover[1]}: [` : background ? `  ${background[1]}: [` : `'${a.replace(/^\/templates\//, '')}'`;
      expect(script, a).toContain(named);
    }
  });
});
