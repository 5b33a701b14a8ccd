// The audio tab's rules: the script counter and limit, the picker's lists,
// the voice kept across changes, the dialogue script and the saved file's name.
import { describe, expect, it } from 'vitest';
import { KOKORO_SPEECH_VOICES, VIETNAMESE_SPEECH_VOICES } from '@/speech/lists';
import {
  audioFileName,
  cloneVoiceFor,
  clonedVoicesOf,
  dialogueScript,
  isWavAudio,
  keptVoice,
  pickerVoices,
  scriptSeconds,
  scriptTooLong,
  type DialogueTurn,
  type Speaker,
} from '@/audio-tab/rules';

describe('the script', () => {
  it.each<[number, number]>([
    [0, 1],
    [7, 1],
    [23, 2],
    [1500, 100],
  ])('%s characters → (~%ss)', (n, s) => {
    expect(scriptSeconds(n)).toBe(s);
  });

  it('1,500 characters are sent, 1,501 are refused', () => {
    expect(scriptTooLong('x'.repeat(1500))).toBe(false);
    expect(scriptTooLong('x'.repeat(1501))).toBe(true);
  });
});

describe('the picker', () => {
  const codes = (list: { code: string }[]) => list.map((v) => v.code);
  const kokoro = (gender: string, ...prefixes: string[]) =>
    KOKORO_SPEECH_VOICES.filter((v) => v.gender === gender && (prefixes.length === 0 || prefixes.some((p) => v.code.startsWith(p)))).map((v) => v.code);

  it.each<[string, string, string[]]>([
    ['ms: no prefix, every female then every male', 'ms', [...kokoro('female'), ...kokoro('male')]],
    ['en-GB: af_/bf_ then am_/bm_', 'en-GB', [...kokoro('female', 'af_', 'bf_'), ...kokoro('male', 'am_', 'bm_')]],
    ['KR as kr', 'KR', ['kf_sarah', 'km_joon']],
    ['fr: no fm_ voice', 'fr', ['ff_siwis']],
    ['pt-BR', 'pt-BR', ['pf_dora', 'pm_alex']],
  ])('%s', (_, language, expected) => {
    expect(codes(pickerVoices('orlune', language, 'all'))).toEqual(expected);
  });

  it('Vietnamese by region: central is rows 8–9, all is north, central, south', () => {
    const rows = VIETNAMESE_SPEECH_VOICES.map((v) => v.code);
    expect(codes(pickerVoices('orlune', 'vi', 'central'))).toEqual([rows[7], rows[8]]);
    const all = codes(pickerVoices('orlune', 'vi', 'all'));
    expect(all.slice(7, 9)).toEqual([rows[7], rows[8]]);
    expect([...all].sort()).toEqual([...rows].sort());
  });

  it('Gemini lists its females, then its males, whatever the language', () => {
    const list = pickerVoices('gemini', 'vi', 'north');
    const firstMale = list.findIndex((v) => v.gender === 'male');
    expect(firstMale).toBeGreaterThan(0);
    expect(list.slice(firstMale).every((v) => v.gender === 'male')).toBe(true);
    expect(list.some((v) => v.code === 'Kore')).toBe(true);
  });

  it.each<[string, string, string, string]>([
    ['kept when listed', 'af_sky', 'en-US', 'af_sky'],
    ['not listed, Vietnamese: row 1', 'af_sky', 'vi', VIETNAMESE_SPEECH_VOICES[0]!.code],
    ['not listed: the language default', 'af_sky', 'ja', 'jf_alpha'],
    ['not listed, no default: the first listed', 'Thu Hà', 'ms', KOKORO_SPEECH_VOICES[0]!.code],
  ])('the local engine\'s selection: %s', (_, voice, language, kept) => {
    expect(keptVoice(voice, 'orlune', language, pickerVoices('orlune', language, 'all'))).toBe(kept);
  });

  it('a clone request names the selection when it is cloned, else the first cloned voice', () => {
    const cloned = clonedVoicesOf([{ voice_id: 'v1', voice_name: 'One' }, { voice_name: 'no id' }, null, { voice_id: 'v2', voice_name: 'Two' }]);
    expect(cloned.map((c) => c.voice_id)).toEqual(['v1', 'v2']);
    expect(cloneVoiceFor('v2', cloned)).toBe('v2');
    expect(cloneVoiceFor('Thu Hà', cloned)).toBe('v1');
    expect(cloneVoiceFor('v2', [])).toBeUndefined();
  });
});

describe('the dialogue script', () => {
  const speaker = (name: string, gender: 'male' | 'female'): Speaker => ({ name, gender, voice_name: 'x', voice_engine: 'orlune', language_code: 'vi' });
  const turn = (speaker: 'A' | 'B', text: string, id = speaker + text): DialogueTurn => ({ id, speaker, text });

  it('joins "**Name:** text" turns with a blank line; empty names become the defaults', () => {
    expect(dialogueScript([turn('A', 'Chào bạn!'), turn('B', 'Chào Lan.')], speaker('Hoa', 'female'), speaker('  ', 'male'), true)).toBe(
      '**Hoa:** Chào bạn!\n\n**Minh:** Chào Lan.',
    );
    expect(dialogueScript([turn('B', 'Hi')], speaker('', 'female'), speaker('', 'male'), false)).toBe('**James:** Hi');
  });

  it('all-blank turns give no script', () => {
    expect(dialogueScript([turn('A', '  '), turn('B', '\n')], speaker('a', 'female'), speaker('b', 'male'), true)).toBeNull();
    expect(dialogueScript([], speaker('a', 'female'), speaker('b', 'male'), true)).toBeNull();
  });
});

describe('the saved file', () => {
  const bytes = (s: string) => new TextEncoder().encode(s);
  it.each<[string, Uint8Array | null, string, boolean]>([
    ['WAV bytes', bytes('RIFF\0\0\0\0WAVEfmt '), 'blob:vantrel://localhost/1', true],
    ['MP3 bytes', bytes('ID3\u0004\0\0\0\0\0\0\0\0'), 'blob:vantrel://localhost/2', false],
    ['RIFF but not WAVE', bytes('RIFF\0\0\0\0AVI LIST'), 'https://x/a.wav', false],
    ['no bytes, a .wav address', null, 'https://cdn.example/a/voice.WAV?sig=1', true],
    ['no bytes, an .mp3 address', null, 'https://cdn.example/a/voice.mp3', false],
    ['no bytes, no address', null, 'not a url', false],
  ])('%s', (_, head, url, wav) => {
    expect(isWavAudio(head, url)).toBe(wav);
  });

  it('keeps ".mp3" for MP3 audio and uses ".wav" for WAV', () => {
    expect(audioFileName(1700000000123, false)).toBe('fennick_audio_1700000000123.mp3');
    expect(audioFileName(1700000000123, true)).toBe('fennick_audio_1700000000123.wav');
  });
});
