// The AI video tab's pure rules: cards, template roads and projects, the
// wizard's draft, language and engine rules, logo colour, what a launch sends,
// and the dialogue parser.
import { describe, expect, it } from 'vitest';
import { exampleIdea, topicIdeas } from '@/ai-video/topic-ideas';
import { newsCountHint, newsPicturesSummary } from '@/ai-video/news-pictures';
import { cardClip, cardCover, cardLength, cardStyle, cardTitle, isEmptyProject, withProjectFirst } from '@/ai-video/cards';
import {
  buildLanguageLearningProject,
  buildModernMotionProject,
  buildMovieShortProject,
  buildNewsShortProject,
  templateRoute,
  type TemplateApplyRequest,
} from '@/ai-video/templates';
import {
  applyEngineRule,
  applyLanguageRule,
  audioFileTooLarge,
  brandColour,
  draftOf,
  initialSpeakers,
  isPictureAddress,
  languageHeading,
  launchNarration,
  lengthFallback,
  restoreDraft,
  sendableAudio,
  VI_FEMALE,
  VI_MALE,
  type VoiceSetup,
} from '@/ai-video/wizard-rules';
import { buildNews60Project } from '@/ai-video/news-project';
import { dialogueFullText, parseDialogueScript } from '@/ai-video/dialogue-script';

const t = (vi: string) => vi;

describe('project cards', () => {
  it.each([
    ['own cover first', { cover_url: '/c.png', scenes: [{ image_url: '/s.png' }] }, '/c.png', null],
    ['a .mov-only cover gives no picture, the clip stands in', { cover_url: '/c.MOV', scenes: [{ video_url: '/v.mp4' }] }, null, '/v.mp4'],
    ['first scene that holds a cover field', { scenes: [{ title: 'x' }, { bgImageUrl: '/bg.jpg' }] }, '/bg.jpg', null],
    ['blob naming an image is a picture', { thumbnail_url: 'blob:http://x/image-1' }, 'blob:http://x/image-1', null],
    ['blob clip is never a preview', { scenes: [{ video_url: 'blob:http://x/1' }], mp4_url: '/p.mp4' }, null, null],
    ['project clip when no scene has one', { mp4_url: '/p.mp4' }, null, '/p.mp4'],
  ])('%s', (_name, p, cover, clip) => {
    expect(cardCover(p)).toBe(cover);
    expect(cardClip(p)).toBe(clip);
  });

  it('lengths, labels and the empty project', () => {
    const empty = { project_id: 'e', visual_style: 'custom_empty', duration_sec: 12, scenes: [{ title: 'x', duration_sec: 5 }] };
    expect(isEmptyProject(empty)).toBe(true);
    expect(cardLength(empty)).toBe('0s');
    expect(isEmptyProject({ ...empty, audio_url: '/a.mp3' })).toBe(false);
    expect(cardLength({ ...empty, scenes: [{ image_url: '/i.png' }] })).toBe('12s');
    expect(cardLength({ scenes: [{ duration_sec: 2.4 }, { durationSec: 3 }, { start_sec: 1, end_sec: 4.5 }] })).toBe('9s');
    expect([cardStyle({ visual_style: 'dialogue_scene' }), cardStyle({ visual_style: 'zz' }), cardStyle({})]).toEqual(['Hội thoại', 'zz', 'Mặc định']);
    expect([cardTitle({ title: 'T' }), cardTitle({ prompt: 'P' }), cardTitle({})]).toEqual(['T', 'P', 'Dự án Fennick']);
    expect(withProjectFirst([{ project_id: 'a' }, { project_id: 'b', v: 1 }], { project_id: 'b', v: 2 })).toEqual([{ project_id: 'b', v: 2 }, { project_id: 'a' }]);
  });
});

describe('template application', () => {
  it.each<[string, TemplateApplyRequest, boolean, string]>([
    ['signed out first', { template: 'whiteboard_stream_hand' }, false, 'sign_in'],
    ['music template', { template: { id: 'music_video_studio' } }, true, 'music_video'],
    ['modern motion', { visualStyle: 'apple_modern_motion' }, true, 'modern_motion'],
    ['language template id', { template: { id: 'x', template_id: 'pro_learn_language_2' } }, true, 'learn_language'],
    ['subtitle style', { visualStyle: 'video_subtitle' }, true, 'learn_language'],
    ['news short', { template: { id: 'video_news_short' } }, true, 'news_short'],
    ['movie short', { template: 'movie_short_subtitle' }, true, 'movie_short'],
    ['whiteboard → wizard', { template: { id: 't1', visual_style: 'whiteboard_stream_hand' }, productImages: ['/p.png'] }, true, 'wizard'],
    ['unknown style, no pictures → wizard', { template: { id: 'zz' } }, true, 'wizard'],
    ['unknown style with pictures → cloud', { template: { id: 'zz' }, productImages: ['/p.png'] }, true, 'cloud'],
    ['video-model template without pictures → cloud', { template: { id: 'v', template_id: 'animation_ads_1' } }, true, 'cloud'],
  ])('%s', (_n, request, signedIn, road) => {
    expect(templateRoute(request, signedIn)).toBe(road);
  });

  it('language-learning length rises to the last segment, in tenths', () => {
    const p = buildLanguageLearningProject({ durationSec: 15, whisperSegments: [{ start: 0, end: 9 }, { start: 9, end: 17.23 }] });
    expect(p.duration_sec).toBe(17.3);
    expect(p.scenes![0]!.duration_frames).toBe(519);
    expect(buildLanguageLearningProject({ whisperSegments: [{ end: 3 }] }).duration_sec).toBe(15);
    expect(buildMovieShortProject({ durationSec: 15, whisperSegments: [{ end: 17.23 }] }, t).duration_sec).toBe(17.3);
  });

  it('modern-motion suite: 20 scenes over 50.1 s, 1,503 frames, the request overriding defaults', () => {
    const p = buildModernMotionProject({ productImages: ['/one.mp4'], brandName: 'Acme' });
    expect(p.scenes).toHaveLength(20);
    expect(p.scenes!.reduce((n, s) => n + Number(s.duration_frames), 0)).toBe(1503);
    expect(p.scenes![0]!.video_url).toBe('/one.mp4');
    expect(p.scenes![19]!.title).toBe('Acme Outro');
    expect(p.title).toBe('Modern Motion Suite 50s (Acme)');
    expect(p.scenes!.at(-1)!.end_sec).toBe(50.1);
  });

  it('news short: a video or a picture, trimmed texts, defaults', () => {
    const v = buildNewsShortProject({ productImages: ['/clip.mp4'], headlineText: '  Big news today, a very long headline  ' });
    expect(v.scenes![0]!.video_url).toBe('/clip.mp4');
    expect(v.title).toBe('News Short: ' + 'Big news today, a very long headline'.slice(0, 30));
    const i = buildNewsShortProject({ productImages: ['/pic.jpg'] });
    expect([i.scenes![0]!.video_url, i.scenes![0]!.image_url, i.title, i.scenes![0]!.gradient_color]).toEqual(['', '/pic.jpg', 'News Short Video', '#991B1B']);
  });
});

describe('wizard draft', () => {
  it('restores present values, mends the science fields, skips characterSubtype, selectedLang and blob audio', () => {
    const stored = JSON.stringify({ prompt: 'p', scienceDomain: 'biology', scienceTheme: 'daylight_lab', characterSubtype: 'stickman', selectedLang: 'ja', maxChars: 750, scriptText: '', audioUrl: 'blob:http://x/1' });
    expect(restoreDraft(stored)).toEqual({ prompt: 'p', scienceDomain: 'auto', scienceTheme: 'light', maxChars: 750 });
    expect(restoreDraft(JSON.stringify({ scienceDomain: 'physics_field', scienceTheme: 'neon' }))).toEqual({ scienceDomain: 'physics_field', scienceTheme: 'dark' });
    expect(restoreDraft('{not json')).toBeNull();
    expect(Object.keys(draftOf({ aspectRatio: '1:1', prompt: 'x' }))[0]).toBe('prompt');
    expect(draftOf({ audioUrl: 'blob:http://x/2' }).audioUrl).toBeNull();
  });
});

describe('languages and voices', () => {
  it.each([
    ['pt-BR', 'Tiếng Việt'],
    ['en', 'English (US)'],
    ['ja', '日本語 (Japanese)'],
    ['fr-CA', 'Français (French)'],
  ])('heading for %s', (code, label) => expect(languageHeading(code).label).toBe(label));

  const setup = (engine: string): VoiceSetup => ({ selectedLang: 'vi', voiceModel: engine, selectedVoiceName: 'x', ...initialSpeakers(false) });
  it.each([
    ['ja', 'Alpha', 'Kumo', 'jf_alpha', 'jm_kumo'],
    ['ko', 'Sarah', 'Joon', 'kf_sarah', 'km_joon'],
    ['zh', 'Xiaobei', 'Yunjian', 'zf_xiaobei', 'zm_yunjian'],
    ['de', 'Sarah', 'Tom', 'af_bella', 'am_adam'],
    ['vi', VI_FEMALE, VI_MALE, VI_FEMALE, VI_MALE],
  ])('orlune, %s', (lang, a, b, va, vb) => {
    const s = applyLanguageRule(setup('orlune'), lang);
    expect([s.speakerA.name, s.speakerB.name, s.speakerA.voice_name, s.speakerB.voice_name, s.speakerA.language_code]).toEqual([a, b, va, vb, lang]);
  });

  it('gemini keeps names; clone without saved voices keeps the voice', () => {
    const s = applyLanguageRule(setup('gemini'), 'ja');
    expect([s.speakerA.name, s.speakerB.name, s.speakerA.voice_name, s.speakerB.voice_name]).toEqual(['Sarah', 'Tom', 'Aoede', 'Puck']);
    expect(applyEngineRule(setup('orlune'), 'clone', []).selectedVoiceName).toBe('x');
    expect(applyEngineRule(setup('orlune'), 'clone', ['v1']).selectedVoiceName).toBe('v1');
    const o = applyEngineRule({ ...setup('gemini'), selectedLang: 'ja' }, 'orlune', []);
    expect([o.speakerA.name, o.speakerA.voice_name, o.speakerB.voice_name]).toEqual(['Sarah', 'jf_alpha', 'jm_kumo']);
  });

  it('20 MB exactly is accepted, one byte more refused', () => {
    expect([audioFileTooLarge(20_971_520), audioFileTooLarge(20_971_521)]).toEqual([false, true]);
  });
});

describe('logo colour', () => {
  const px = (...colours: [number, number, number, number][]) => colours.flat();
  it.each<[string, number[], string | null]>([
    ['white and grey only: none counted', px([255, 255, 255, 255], [128, 128, 128, 255], [250, 240, 230, 255]), null],
    ['transparent skipped', px([200, 0, 0, 100], [0, 0, 200, 255]), '0000c0'],
    ['a tie takes the first met', px([0, 120, 0, 255], [200, 0, 0, 255], [200, 0, 0, 255], [0, 120, 0, 255]), '007800'],
    ['most frequent wins', px([0, 120, 0, 255], [200, 0, 0, 255], [200, 0, 0, 255]), 'c00000'],
    ['channels cut at 240', px([255, 20, 20, 255]), 'f01818'],
  ])('%s', (_n, pixels, colour) => expect(brandColour(pixels)).toBe(colour));
});

describe('what a launch sends', () => {
  const base = { prompt: ' idea ', audioUrl: 'https://cdn/a.mp3', generatedForPromptRef: 'idea', uploadedFileName: '', scriptText: 'S', visualStyle: 'x', scriptMode: 'ai_auto', dialogueTurns: [] };
  it.each([
    ['audio made for this idea', base, 'https://cdn/a.mp3', 'S'],
    ['edited idea: no audio, the idea as script', { ...base, prompt: 'new idea' }, undefined, 'new idea'],
    ['library sound kept through its name', { ...base, prompt: 'new idea', uploadedFileName: 'Song' }, 'https://cdn/a.mp3', 'S'],
  ])('%s', (_n, x, audio, script) => {
    const r = launchNarration(x);
    expect([r.audio, r.script]).toEqual([audio, script]);
  });
  it('a page-local sound never reaches the cloud', () => {
    expect([sendableAudio('blob:http://x/1'), sendableAudio('data:audio/wav;base64,AA'), sendableAudio('https://c/a.mp3')]).toEqual([undefined, undefined, 'https://c/a.mp3']);
  });
  it.each([
    ['whiteboard_stream_hand', 750, 60],
    ['product_ads_motion', 750, 15],
    ['x', 500, 30],
    ['x', 1100, 120],
    ['x', 1200, 160],
    ['x', 300, 15],
  ])('length fallback %s %i → %i', (style, max, seconds) => expect(lengthFallback(style, max)).toBe(seconds));

  it('60-second news: pictures 1, 2, 3, 1, 2 over five scenes; none at all gives one placeholder scene', () => {
    const common = { idea: 'Idea', script: 'Script', audio: undefined, audioUrl: null, audioDurationSec: 50, aspectRatio: '9:16', selectedLang: 'vi', newsHeadline: 'H', newsCategory: '', newsTickerText: '', customImages: [], placeholder: '/ph.svg', now: new Date(1000) };
    const p = buildNews60Project({ ...common, crawledImages: ['1', '2', '3'], newsScenes: [1, 2, 3, 4, 5].map((n) => ({ headline: 'h' + n, narration: 'n' + n })) });
    expect(p.scenes!.map((s) => s.image_url)).toEqual(['1', '2', '3', '1', '2']);
    expect(p.scenes!.map((s) => s.start_time_sec)).toEqual([0, 10, 20, 30, 40]);
    expect([p.scenes![0]!.meta_tag_text, p.scenes![0]!.source_text, p.scenes![0]!.scene_id]).toEqual(['THỜI SỰ', 'Tin tức 24h', '1']);
    const one = buildNews60Project({ ...common, crawledImages: [], newsScenes: [] });
    expect(one.scenes!.map((s) => [s.image_url, s.title, s.voice_transcript])).toEqual([['/ph.svg', 'H', 'Script']]);
    expect(one.title).toBe('News 60s: H');
  });
});

describe('dialogue script', () => {
  const names = { speakerA: { name: 'Linh' }, speakerB: { name: 'Minh' } };
  const parsed = (text: string) => parseDialogueScript(text, names).map((x) => [x.speaker, x.text]);
  it.each<[string, string, [string, string][]]>([
    ['bold A, continuation, bold B', '**Linh:** Xin chào!\nHôm nay đẹp trời.\n**Minh:** Đúng vậy.', [['A', 'Xin chào! Hôm nay đẹp trời.'], ['B', 'Đúng vậy.']]],
    ['"speaker 2 - …" is A (it holds an a, no b, not "2")', 'speaker 2 - hello there', [['A', 'hello there']]],
    ['a label with b is B', '[Bob]: hi', [['B', 'hi']]],
    ['no labels: one A turn', 'one line\n\ntwo line', [['A', 'one line two line']]],
    ['unknown label alternates', 'Ông X: one\nÔng Y: two', [['A', 'one'], ['B', 'two']]],
    ['quotes and marks trimmed', '1: "*quoted*"', [['A', 'quoted']]],
    ['blank gives nothing', '   \n ', []],
  ])('%s', (_n, text, turns) => expect(parsed(text)).toEqual(turns));

  it('round trip through the full text', () => {
    const turns = parseDialogueScript('**Linh:** a1\n\n**Minh:** b1', names);
    expect(dialogueFullText(turns, names)).toBe('**Linh:** a1\n\n**Minh:** b1');
    expect(turns.every((x) => /^\d+[0-9a-z]{4}$/.test(x.id))).toBe(true);
  });

  it('a long line without a separator parses in time proportional to its length', () => {
    // a backtracking label pattern takes quadratic steps here; this one scans once
    for (const line of ['a'.repeat(200_000), 'a' + ' '.repeat(200_000) + 'b']) expect(parsed(line)).toEqual([['A', line]]);
  });
});

describe('studio picture address', () => {
  it.each([
    ['/assets/studio.jpg', true],
    ['/templates/podcast.png', true],
    ['https://cdn.example/studio.jpg', true],
    ['data:image/png;base64,AAAA', true],
    ['blob:vantrel://localhost/1', true],
    ['studio.png', false],
    ['data:text/html,x', false],
    ['', false],
    [null, false],
  ])('%s → %s', (url, shown) => expect(isPictureAddress(url)).toBe(shown));
});

describe('topic inspiration', () => {
  it.each([
    ['whiteboard_stream_hand', 4, true],
    ['vox_collage', 4, true],
    ['ads_strobe_teaser', 4, true],
    ['financial_editorial_motion', 3, true],
    ['learn_language_video', 4, false],
  ])('%s: %i ideas, an example placeholder: %s', (style, n, example) => {
    expect(topicIdeas(style)).toHaveLength(n);
    expect(exampleIdea(style) !== null).toBe(example);
  });
  it('every group has its own ideas', () => {
    const styles = ['whiteboard_stream_hand', 'handdrawn_fast_doodle', 'apple_modern_motion', 'dialogue_scene', 'science_explainer', 'vox', 'character_animation', 'product_ads_motion', 'video_news_60s', 'financial_editorial_motion', 'other'];
    expect(new Set(styles.map((x) => topicIdeas(x)[0]!.vi)).size).toBe(styles.length);
  });
});

describe('news pictures', () => {
  it.each([
    [1, '~60s'],
    [2, '~30s'],
    [3, '~20s'],
    [4, '~15s/ảnh'],
    [5, 'Max'],
  ])('%i AI pictures: %s', (n, hint) => expect(newsCountHint(n)).toBe(hint));
  const base = { newsImageMode: 'ai_generate', newsCustomImages: [] as string[], newsImageStyle: 'news_colored_manga', newsImageCount: 3 };
  it.each([
    [base, true, 'Manga (3 ảnh)'],
    [base, false, 'colored_manga (3 images)'],
    [{ ...base, newsImageStyle: 'news_unknown' }, true, 'Infographic (3 ảnh)'],
    [{ ...base, newsImageMode: 'custom_upload', newsCustomImages: ['a', 'b'] }, true, 'Tự tải (2 ảnh)'],
    [{ ...base, newsImageMode: 'custom_upload', newsCustomImages: ['a'] }, false, 'Custom (1 images)'],
  ])('summary %#', (s, vi, text) => expect(newsPicturesSummary(s, vi)).toBe(text));
});
