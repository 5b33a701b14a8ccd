// The captions panel's rules: the first audio source, the audio recognised
// (extraction and isolation with their fall-backs), the guessed spoken
// language and translation target, and rows from a scene's script.
import { describe, expect, it } from 'vitest';
import { captionAudio, defaultTargetLanguage, initialAudioSource, isCommercialMusicStyle, sceneScript, scriptSegments, spokenLanguage, type CaptionAudioInputs } from '@/studio/subtitles/caption-source';

describe('first audio source', () => {
  it.each<[string, CaptionAudioInputs, string]>([
    ['muted voice with music', { voiceUrl: 'v', voiceMuted: true, bgmUrl: 'm', sceneVideoUrl: 'x' }, 'music'],
    ['silent voice with music', { voiceUrl: 'v', voiceVolume: 0, bgmUrl: 'm' }, 'music'],
    ['a scene video with the voice on', { voiceUrl: 'v', sceneVideoUrl: 'x', bgmUrl: 'm' }, 'video'],
    ['a voice-over only', { voiceUrl: 'v' }, 'voice'],
    ['music only', { bgmUrl: 'm' }, 'music'],
    ['the optimised audio in its mode', { optimizedUrl: 'o', optimizedActive: true }, 'optimized'],
    ['the optimised audio out of its mode', { optimizedUrl: 'o' }, 'video'],
    ['nothing', {}, 'video'],
  ])('%s', (_n, a, want) => expect(initialAudioSource(a)).toBe(want));
});

describe('audio recognised', () => {
  const seen: string[] = [];
  const tools = (extractOk: boolean, isolateOk: boolean) => ({
    extract: async (u: string) => {
      seen.push(`extract ${u}`);
      if (!extractOk) throw new Error('no sound');
      return `wav(${u})`;
    },
    isolate: async (u: string, o: { offsetSec?: number; durationSec?: number }) => {
      seen.push(`isolate ${u} ${o.offsetSec ?? '-'} ${o.durationSec ?? '-'}`);
      if (!isolateOk) throw new Error('no dsp');
      return `voice(${u})`;
    },
  });
  const all: CaptionAudioInputs = { voiceUrl: 'v', bgmUrl: 'm', bgmOffsetSec: 4, bgmDurationSec: 20, sceneVideoUrl: 'x', optimizedUrl: 'o' };
  it.each<[string, Parameters<typeof captionAudio>[0], CaptionAudioInputs, boolean, boolean, boolean, unknown, string[]]>([
    ['the voice as it is', 'voice', all, true, true, false, { url: 'v', from: 'voice' }, []],
    ['the scene video extracted', 'video', all, true, true, false, { url: 'wav(x)', from: 'video' }, ['extract x']],
    ['a failed extraction: the voice', 'video', all, false, true, false, { url: 'v', from: 'voice' }, ['extract x']],
    ['a failed extraction without voice: the isolated music', 'video', { ...all, voiceUrl: '' }, false, true, false, { url: 'voice(m)', from: 'music' }, ['extract x', 'isolate m 4 20']],
    ['music isolated over its offset and length', 'music', all, true, true, false, { url: 'voice(m)', from: 'music' }, ['isolate m 4 20']],
    ['a failed isolation: the raw music', 'music', all, true, false, false, { url: 'm', from: 'music' }, ['isolate m 4 20']],
    ['lyrics prefer the music', 'voice', all, true, true, true, { url: 'voice(m)', from: 'music' }, ['isolate m 4 20']],
    ['lyrics without music isolate the voice', 'voice', { voiceUrl: 'v' }, true, true, true, { url: 'voice(v)', from: 'voice' }, ['isolate v - -']],
    ['the optimised audio', 'optimized', all, true, true, false, { url: 'o', from: 'optimized' }, []],
    ['nothing to listen to', 'voice', {}, true, true, false, null, []],
  ])('%s', async (_n, choice, a, extractOk, isolateOk, lyrics, want, calls) => {
    seen.length = 0;
    expect(await captionAudio(choice, a, tools(extractOk, isolateOk), lyrics)).toEqual(want);
    expect(seen).toEqual(calls);
  });
});

describe('languages', () => {
  it.each<[string | undefined, string[], string]>([
    ['fr', ['Hello'], 'fr'],
    ['vi', ['你好世界'], 'zh'],
    ['auto', ['こんにちは世界'], 'ja'],
    [undefined, ['안녕하세요'], 'ko'],
    [undefined, ['Xin chào các bạn'], 'vi'],
    [undefined, ['Hello world'], 'en'],
    [undefined, ['123 !!'], 'auto'],
  ])('named %s, texts %j → %s', (named, texts, want) => expect(spokenLanguage(named, texts)).toBe(want));

  it.each([
    ['en', undefined, 'vi'],
    ['ja', undefined, 'vi'],
    ['vi', undefined, 'en'],
    ['fr', undefined, 'en'],
    ['en', 'ko', 'ko'],
  ])('spoken %s with target %s translates to %s', (spoken, target, want) => expect(defaultTargetLanguage(spoken, target)).toBe(want));
});

describe('rows from a scene without captions', () => {
  it('times its sentences over the scene span, ten words at most', () => {
    const segs = scriptSegments('One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three twenty-four twenty-five.', { start: 10, end: 16 });
    expect(segs.map((s) => String(s.text).split(' ').length)).toEqual([10, 10, 5]);
    expect([segs[0]!.start, segs.at(-1)!.end]).toEqual([10, 16]);
    expect(scriptSegments('  ', { start: 0, end: 5 })).toEqual([]);
  });

  it('takes dialogue turns before the spoken text', () => {
    expect(sceneScript({ dialogue_turns: [{ speaker: 'A', text: 'Hi' }], voice_transcript: 'x' })).toEqual([{ speaker: 'A', text: 'Hi' }]);
    expect(sceneScript({ dialogue_turns: [], voice_transcript: 'Hello.' })).toBe('Hello.');
    expect(sceneScript({})).toBeUndefined();
  });

  it.each([
    ['product_ads_omni', true],
    ['animation_ads_image_veo', true],
    ['music_video', true],
    ['video_news_short', false],
    ['learn_language_video', false],
  ])('%s is led by commercial music: %s', (style, want) => expect(isCommercialMusicStyle(style)).toBe(want));
});
