// The voice, language, style and music-mood lists the speech screens offer.
import {
  CLOUD_FEMALE_VOICES,
  CLOUD_MALE_VOICES,
  CONTENT_LANGUAGES,
  SPEAKING_STYLES,
  VIETNAMESE_VOICE_ROWS,
  type ContentLanguage,
  type SpeakingStyle,
  type VoiceOption,
} from '@/i18n/language-voice-tables';

export type Gender = 'male' | 'female';

export interface SpeechVoice {
  code: string;
  name: string;
  region: string;
  gender: Gender;
  tag: string;
}

/** Korean is "kr" here. */
export const SPEECH_LANGUAGES: readonly ContentLanguage[] = CONTENT_LANGUAGES;

const REGION_LABEL = { Bắc: 'Miền Bắc', Trung: 'Miền Trung', Nam: 'Miền Nam' } as const;

/** Row for row the native VieNeu table: code and name are the display name. */
export const VIETNAMESE_SPEECH_VOICES: readonly SpeechVoice[] = VIETNAMESE_VOICE_ROWS.map((row) => ({
  code: row.name,
  name: row.name,
  region: `${REGION_LABEL[row.region]} · ${row.manner}`,
  gender: row.gender === 'Nam' ? 'male' : 'female',
  tag: row.tag,
}));

export const VIETNAMESE_VOICE_GROUPS: readonly { id: 'north' | 'central' | 'south'; voices: readonly SpeechVoice[] }[] = (
  [
    ['north', 'Bắc'],
    ['central', 'Trung'],
    ['south', 'Nam'],
  ] as const
).map(([id, region]) => ({ id, voices: VIETNAMESE_SPEECH_VOICES.filter((_, i) => VIETNAMESE_VOICE_ROWS[i]!.region === region) }));

const k = (code: string, label: string, region: string, gender: Gender, tag: string): SpeechVoice => ({ code, name: label, region, gender, tag });

export const KOKORO_SPEECH_VOICES: readonly SpeechVoice[] = [
  k('af_bella', 'Bella (US Female 🇺🇸)', 'English (US)', 'female', 'Top Pick'),
  k('af_nicole', 'Nicole (US Female 🇺🇸)', 'English (US)', 'female', 'Clear'),
  k('af_sarah', 'Sarah (US Female 🇺🇸)', 'English (US)', 'female', 'Natural'),
  k('af_sky', 'Sky (US Female 🇺🇸)', 'English (US)', 'female', 'Youth'),
  k('bf_isabella', 'Isabella (UK Female 🇬🇧)', 'English (UK)', 'female', 'Academic'),
  k('bf_emma', 'Emma (UK Female 🇬🇧)', 'English (UK)', 'female', 'British'),
  k('zf_xiaobei', 'Xiaobei (Chinese Female 🇨🇳)', '中文', 'female', 'Mandarin'),
  k('jf_alpha', 'Alpha (Japanese Female 🇯🇵)', '日本語', 'female', 'Anime'),
  k('kf_sarah', 'Sarah (Korean Female 🇰🇷)', '한국어', 'female', 'Korean'),
  k('ef_dora', 'Dora (Spanish Female 🇪🇸)', 'Español', 'female', 'Spanish'),
  k('ff_siwis', 'Siwis (French Female 🇫🇷)', 'Français', 'female', 'French'),
  k('if_sara', 'Sara (Italian Female 🇮🇹)', 'Italiano', 'female', 'Italian'),
  k('pf_dora', 'Dora (Portuguese Female 🇧🇷)', 'Português', 'female', 'Portuguese'),
  k('hf_alpha', 'Alpha (Hindi Female 🇮🇳)', 'हिन्दी', 'female', 'Hindi'),
  k('am_adam', 'Adam (US Male 🇺🇸)', 'English (US)', 'male', 'Standard'),
  k('am_michael', 'Michael (US Male 🇺🇸)', 'English (US)', 'male', 'Deep'),
  k('bm_george', 'George (UK Male 🇬🇧)', 'English (UK)', 'male', 'Story'),
  k('bm_lewis', 'Lewis (UK Male 🇬🇧)', 'English (UK)', 'male', 'British'),
  k('zm_yunjian', 'Yunjian (Chinese Male 🇨🇳)', '中文', 'male', 'Mandarin'),
  k('jm_kumo', 'Kumo (Japanese Male 🇯🇵)', '日本語', 'male', 'Japanese'),
  k('km_joon', 'Joon (Korean Male 🇰🇷)', '한국어', 'male', 'Korean'),
  k('fr-FR-HenriNeural', 'Henri (French Male 🇫🇷)', 'Français', 'male', 'French'),
  k('em_alex', 'Alex (Spanish Male 🇪🇸)', 'Español', 'male', 'Spanish'),
  k('im_nicola', 'Nicola (Italian Male 🇮🇹)', 'Italiano', 'male', 'Italian'),
  k('pm_alex', 'Alex (Portuguese Male 🇧🇷)', 'Português', 'male', 'Portuguese'),
  k('hm_omega', 'Omega (Hindi Male 🇮🇳)', 'हिन्दी', 'male', 'Hindi'),
];

const gemini = (gender: Gender) => (v: VoiceOption): SpeechVoice => ({ code: v.code, name: v.name, region: v.desc, gender, tag: v.tag });

export const GEMINI_SPEECH_VOICES: readonly SpeechVoice[] = [
  ...CLOUD_MALE_VOICES.map(gemini('male')),
  ...CLOUD_FEMALE_VOICES.map(gemini('female')),
];

const DEFAULT_SPEECH_VOICE: Readonly<Record<string, string>> = {
  'en-US': 'af_bella',
  'en-GB': 'bf_emma',
  fr: 'ff_siwis',
  'fr-FR': 'ff_siwis',
  zh: 'zf_xiaobei',
  ja: 'jf_alpha',
  es: 'ef_dora',
  hi: 'hf_alpha',
  'pt-BR': 'pf_dora',
  kr: 'kf_sarah',
  ko: 'kf_sarah',
  vi: VIETNAMESE_SPEECH_VOICES[0]!.code,
};

/** The voice a language starts with, when it has one. */
export function defaultSpeechVoice(languageCode: string): string | undefined {
  return DEFAULT_SPEECH_VOICE[languageCode];
}

export const READING_STYLES: readonly SpeakingStyle[] = SPEAKING_STYLES;

export interface MusicMood {
  id: string;
  nameVi: string;
  nameEn: string;
  prompt: string;
}

export const MUSIC_MOODS: readonly MusicMood[] = [
  { id: 'cinematic', nameVi: '🎬 Điện Ảnh / Epic', nameEn: '🎬 Cinematic Epic', prompt: 'Epic orchestral soundtrack with dramatic strings and heroic brass, cinematic movie score' },
  { id: 'lofi', nameVi: '☕ Lo-fi Chill / Study', nameEn: '☕ Lo-Fi Chill', prompt: 'Chill lo-fi hip hop beat with smooth piano chords, warm vinyl crackle, relaxed mellow vibe' },
  { id: 'corporate', nameVi: '💼 Doanh Nghiệp / Tech', nameEn: '💼 Corporate Tech', prompt: 'Upbeat inspiring corporate acoustic pop with bright guitar, positive motivational modern rhythm' },
  { id: 'piano', nameVi: '🎹 Piano Tình Cảm', nameEn: '🎹 Emotional Piano', prompt: 'Calm emotional acoustic piano solo with gentle melody and atmospheric cinematic reverb' },
  { id: 'ambient', nameVi: '🌌 Ambient Thư Giãn', nameEn: '🌌 Ambient Soundscape', prompt: 'Ethereal ambient electronic music with slow tempo, deep warm synth pads, peaceful soundscape' },
  { id: 'electronic', nameVi: '⚡ Năng Lượng / Pop', nameEn: '⚡ Upbeat Pop', prompt: 'Energetic electronic dance track with fast tempo, upbeat bright synths and catchy driving bass' },
];
