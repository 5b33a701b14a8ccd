// Speech routing without a browser: sentence chunking, the six native audio
// answer forms, the read-aloud voice rule and the lists' defaults.
import { describe, expect, it } from 'vitest';
import { audioPayloadBytes, readAloudVoiceFor, splitTextForSpeech } from '@/speech/local-tts';
import { defaultSpeechVoice, KOKORO_SPEECH_VOICES, VIETNAMESE_VOICE_GROUPS } from '@/speech/lists';

describe('splitTextForSpeech', () => {
  it.each([
    ['Mr. Smith went home. He slept.', 450, ['Mr. Smith went home. He slept.']],
    ['Mr. Smith went home. He slept.', 20, ['Mr. Smith went home.', 'He slept.']],
    ['Dr. Who met Prof. X. Later! Why?', 12, ['Dr. Who met Prof. X.', 'Later! Why?']],
    ['One.\r\nTwo «quoted»...\n\nThree', 8, ['One.', 'Two "quoted"...', 'Three']],
    ['   \n  ', 450, []],
    ['alpha beta, gamma delta; epsilon zeta — eta', 14, ['alpha beta,', 'gamma delta;', 'epsilon zeta —', 'eta']],
  ])('%j with max %d', (text, max, chunks) => {
    expect(splitTextForSpeech(text, max)).toEqual(chunks);
  });

  it('keeps a 1,000-character sentence without punctuation as one chunk', () => {
    const long = Array.from({ length: 200 }, () => 'word').join(' ').slice(0, 1000);
    expect(splitTextForSpeech(long, 450)).toEqual([long]);
  });
});

describe('native audio answers', () => {
  const b64 = btoa('RIFFxx');
  it.each([
    ['data:audio/wav;base64,' + b64, 'audio/wav'],
    ['data:audio/mp3;base64,' + b64, 'audio/mp3'],
    ['data:audio/m4a;base64,' + b64, 'audio/mp4'],
    ['wav:' + b64, 'audio/wav'],
    ['mp3:' + b64, 'audio/mp3'],
    ['m4a:' + b64 + '\n', 'audio/mp4'],
    [b64, 'audio/mp3'],
  ])('%s is %s', (text, type) => {
    const { bytes, type: got } = audioPayloadBytes(text);
    expect(got).toBe(type);
    expect(new TextDecoder().decode(bytes)).toBe('RIFFxx');
  });
});

describe('voices', () => {
  it.each([
    ['Đức Anh', 'vi-VN-NamMinhNeural'],
    ['Quốc Bảo', 'vi-VN-NamMinhNeural'],
    ['Thu Hà', 'vi-VN-HoaiMyNeural'],
    [undefined, 'vi-VN-HoaiMyNeural'],
    ['vi-VN-NamMinhNeural', 'vi-VN-NamMinhNeural'],
  ])('read-aloud voice for %s is %s', (name, voice) => {
    expect(readAloudVoiceFor(name)).toBe(voice);
  });

  it('defaults and lists', () => {
    expect(defaultSpeechVoice('vi')).toBe('Trung Kiên');
    expect(defaultSpeechVoice('kr')).toBe('kf_sarah');
    expect(defaultSpeechVoice('ms')).toBeUndefined();
    expect(KOKORO_SPEECH_VOICES[0]).toEqual({ code: 'af_bella', name: 'Bella (US Female 🇺🇸)', region: 'English (US)', gender: 'female', tag: 'Top Pick' });
    expect(VIETNAMESE_VOICE_GROUPS.map((g) => g.voices.length)).toEqual([7, 2, 5]);
    expect(VIETNAMESE_VOICE_GROUPS[1]!.voices[0]).toEqual({ code: 'Quốc Bảo', name: 'Quốc Bảo', region: 'Miền Trung · Trầm ấm', gender: 'male', tag: 'Miền Trung' });
  });
});
