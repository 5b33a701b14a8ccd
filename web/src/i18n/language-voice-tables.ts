// Languages and voices shared by the speech, dubbing and creation screens.
// The Vietnamese voices come from vietnamese-voices.json, the one list the
// native VieNeu voice table is generated from as well: row order there is
// the speaker order of the model.
import vietnameseVoiceRows from './vietnamese-voices.json';

export interface ContentLanguage {
  code: string;
  name: string;
  flag: string;
}

export interface VoiceOption {
  code: string;
  name: string;
  desc: string;
  tag: string;
}

export interface SpeakingStyle {
  code: 'tu_nhien' | 'tin_tuc' | 'doc_truyen';
  nameVi: string;
  nameEn: string;
}

export interface DefaultVoicePair {
  female: string;
  male: string;
}

/** One row of the Vietnamese voice data (also the native VieNeu table row). */
export interface VietnameseVoiceRow {
  name: string;
  /** "Bắc", "Trung" or "Nam". */
  region: 'Bắc' | 'Trung' | 'Nam';
  /** "Nam" male, "Nữ" female. */
  gender: 'Nam' | 'Nữ';
  style: SpeakingStyle['code'];
  speakerId: number;
  manner: string;
  tag: string;
}

export const VIETNAMESE_VOICE_ROWS: readonly VietnameseVoiceRow[] = vietnameseVoiceRows as VietnameseVoiceRow[];

export const CONTENT_LANGUAGES: readonly ContentLanguage[] = [
  { code: 'vi', name: 'Tiếng Việt', flag: '🇻🇳' },
  { code: 'en-US', name: 'English (US)', flag: '🇺🇸' },
  { code: 'en-GB', name: 'English (UK)', flag: '🇬🇧' },
  { code: 'fr', name: 'Français', flag: '🇫🇷' },
  { code: 'zh', name: '中文 (Mandarin)', flag: '🇨🇳' },
  { code: 'kr', name: '한국어', flag: '🇰🇷' },
  { code: 'ja', name: '日本語', flag: '🇯🇵' },
  { code: 'ms', name: 'Melayu', flag: '🇲🇾' },
  { code: 'id', name: 'Indonesia', flag: '🇮🇩' },
  { code: 'th', name: 'ภาษาไทย', flag: '🇹🇭' },
  { code: 'es', name: 'Español', flag: '🇪🇸' },
  { code: 'pt-BR', name: 'Português (Brasil)', flag: '🇧🇷' },
  { code: 'hi', name: 'हिन्दी (Hindi)', flag: '🇮🇳' },
  { code: 'bn', name: 'বাংলা (Bengali)', flag: '🇧🇩' },
];

function vietnameseVoiceOption(row: VietnameseVoiceRow): VoiceOption {
  return { code: row.name, name: row.name, desc: `Giọng ${row.region} · ${row.manner}`, tag: row.tag };
}

function vietnameseRegion(region: VietnameseVoiceRow['region']): VoiceOption[] {
  return VIETNAMESE_VOICE_ROWS.filter((row) => row.region === region).map(vietnameseVoiceOption);
}

export const VIETNAMESE_VOICES_NORTH: readonly VoiceOption[] = vietnameseRegion('Bắc');
export const VIETNAMESE_VOICES_CENTRAL: readonly VoiceOption[] = vietnameseRegion('Trung');
export const VIETNAMESE_VOICES_SOUTH: readonly VoiceOption[] = vietnameseRegion('Nam');

const kokoro = (code: string, name: string, desc: string, tag: string): VoiceOption => ({ code, name, desc, tag });

export const KOKORO_FEMALE_VOICES: readonly VoiceOption[] = [
  kokoro('af_bella', 'Bella', 'US Female 🇺🇸 · Warm', 'Top Pick'),
  kokoro('af_nicole', 'Nicole', 'US Female 🇺🇸 · Clear', 'Clear'),
  kokoro('af_sarah', 'Sarah', 'US Female 🇺🇸 · Natural', 'Natural'),
  kokoro('af_sky', 'Sky', 'US Female 🇺🇸 · Youthful', 'Youth'),
  kokoro('af_heart', 'Heart', 'US Female 🇺🇸 · Expressive', 'Expressive'),
  kokoro('bf_isabella', 'Isabella', 'UK Female 🇬🇧 · Academic', 'Academic'),
  kokoro('bf_emma', 'Emma', 'UK Female 🇬🇧 · Elegant', 'British'),
  kokoro('zf_xiaobei', 'Xiaobei', 'Mandarin Female 🇨🇳 · Bright', 'Mandarin'),
  kokoro('zf_xiaoni', 'Xiaoni', 'Mandarin Female 🇨🇳 · Gentle', 'Mandarin'),
  kokoro('zf_xiaoxiao', 'Xiaoxiao', 'Mandarin Female 🇨🇳 · Lively', 'Mandarin'),
  kokoro('zf_yunjian', 'Yunjian', 'Mandarin Female 🇨🇳 · Calm', 'Mandarin'),
  kokoro('jf_alpha', 'Alpha', 'Japanese Female 🇯🇵 · Anime', 'Anime'),
  kokoro('jf_gongitsune', 'Gongitsune', 'Japanese Female 🇯🇵 · Storyteller', 'Story'),
  kokoro('jf_nezumi', 'Nezumi', 'Japanese Female 🇯🇵 · Soft', 'Soft'),
  kokoro('jf_tebukuro', 'Tebukuro', 'Japanese Female 🇯🇵 · Warm', 'Warm'),
  kokoro('kf_sarah', 'Sarah', 'Korean Female 🇰🇷 · Clear', 'Korean'),
  kokoro('ef_dora', 'Dora', 'Spanish Female 🇪🇸 · Friendly', 'Spanish'),
  kokoro('ff_siwis', 'Siwis', 'French Female 🇫🇷 · Elegant', 'French'),
  kokoro('if_sara', 'Sara', 'Italian Female 🇮🇹 · Warm', 'Italian'),
  kokoro('pf_dora', 'Dora', 'Brazilian Female 🇧🇷 · Bright', 'Portuguese'),
  kokoro('hf_alpha', 'Alpha', 'Hindi Female 🇮🇳 · Clear', 'Hindi'),
];

export const KOKORO_MALE_VOICES: readonly VoiceOption[] = [
  kokoro('am_adam', 'Adam', 'US Male 🇺🇸 · Standard', 'Standard'),
  kokoro('am_michael', 'Michael', 'US Male 🇺🇸 · Deep', 'Deep'),
  kokoro('am_echo', 'Echo', 'US Male 🇺🇸 · Resonant', 'Resonant'),
  kokoro('am_eric', 'Eric', 'US Male 🇺🇸 · Confident', 'Confident'),
  kokoro('am_fenrir', 'Fenrir', 'US Male 🇺🇸 · Dramatic', 'Dramatic'),
  kokoro('am_liam', 'Liam', 'US Male 🇺🇸 · Friendly', 'Friendly'),
  kokoro('am_onyx', 'Onyx', 'US Male 🇺🇸 · Rich', 'Rich'),
  kokoro('am_puck', 'Puck', 'US Male 🇺🇸 · Energetic', 'Energetic'),
  kokoro('bm_george', 'George', 'UK Male 🇬🇧 · Storyteller', 'Story'),
  kokoro('bm_lewis', 'Lewis', 'UK Male 🇬🇧 · Refined', 'British'),
  kokoro('zm_yunjian', 'Yunjian', 'Mandarin Male 🇨🇳 · Calm', 'Mandarin'),
  kokoro('jm_kumo', 'Kumo', 'Japanese Male 🇯🇵 · Calm', 'Japanese'),
  kokoro('km_joon', 'Joon', 'Korean Male 🇰🇷 · Clear', 'Korean'),
  kokoro('fr-FR-HenriNeural', 'Henri', 'French Male 🇫🇷 · Natural', 'French'),
  kokoro('em_alex', 'Alex', 'Spanish Male 🇪🇸 · Friendly', 'Spanish'),
  kokoro('im_nicola', 'Nicola', 'Italian Male 🇮🇹 · Warm', 'Italian'),
  kokoro('pm_alex', 'Alex', 'Brazilian Male 🇧🇷 · Natural', 'Portuguese'),
  kokoro('hm_omega', 'Omega', 'Hindi Male 🇮🇳 · Deep', 'Hindi'),
];

const cloud = (name: string, desc: string, tag: string): VoiceOption => ({ code: name, name, desc, tag });

export const CLOUD_MALE_VOICES: readonly VoiceOption[] = [
  cloud('Puck', 'Male ♂️ · Energetic', 'Expressive'),
  cloud('Charon', 'Male ♂️ · Deep & Calm', 'Deep'),
  cloud('Fenrir', 'Male ♂️ · Dramatic', 'Story'),
  cloud('Orus', 'Male ♂️ · Professional', 'Teacher'),
  cloud('Enceladus', 'Male ♂️ · Soft & Warm', 'Soft'),
  cloud('Iapetus', 'Male ♂️ · Narrative', 'Narrative'),
  cloud('Alnilam', 'Male ♂️ · Natural Tone', 'Natural'),
  cloud('Gacrux', 'Male ♂️ · Crisp Articulation', 'Crisp'),
];

export const CLOUD_FEMALE_VOICES: readonly VoiceOption[] = [
  cloud('Kore', 'Female ♀️ · Sweet & Warm', 'Top Pick'),
  cloud('Aoede', 'Female ♀️ · Clear & Expressive', 'Expressive'),
  cloud('Leda', 'Female ♀️ · Gentle Storyteller', 'Story'),
  cloud('Zephyr', 'Female ♀️ · Calm & Academic', 'Academic'),
  cloud('Despina', 'Female ♀️ · Friendly Host', 'Friendly'),
];

function firstVietnamese(gender: VietnameseVoiceRow['gender']): string {
  const row = VIETNAMESE_VOICE_ROWS.find((r) => r.gender === gender);
  if (!row) throw new Error(`Vietnamese voice data has no ${gender} voice`);
  return row.name;
}

export const DEFAULT_VOICES: Readonly<Record<string, DefaultVoicePair>> = {
  'en-US': { female: 'af_bella', male: 'am_adam' },
  'en-GB': { female: 'bf_emma', male: 'bm_george' },
  fr: { female: 'ff_siwis', male: 'fr-FR-HenriNeural' },
  'fr-FR': { female: 'ff_siwis', male: 'fr-FR-HenriNeural' },
  ja: { female: 'jf_alpha', male: 'jm_kumo' },
  zh: { female: 'zf_xiaobei', male: 'zm_yunjian' },
  cmn: { female: 'zf_xiaobei', male: 'zm_yunjian' },
  kr: { female: 'kf_sarah', male: 'km_joon' },
  ko: { female: 'kf_sarah', male: 'km_joon' },
  es: { female: 'ef_dora', male: 'em_alex' },
  it: { female: 'if_sara', male: 'im_nicola' },
  'pt-BR': { female: 'pf_dora', male: 'pm_alex' },
  hi: { female: 'hf_alpha', male: 'hm_omega' },
  vi: { female: firstVietnamese('Nữ'), male: firstVietnamese('Nam') },
};

export const SPEAKING_STYLES: readonly SpeakingStyle[] = [
  { code: 'tu_nhien', nameVi: '🗣️ Tự nhiên / Đàm thoại', nameEn: '🗣️ Natural / Conversational' },
  { code: 'tin_tuc', nameVi: '📰 Đọc bản tin / Thời sự', nameEn: '📰 News / Formal' },
  { code: 'doc_truyen', nameVi: '📖 Kể chuyện / Sách nói', nameEn: '📖 Storytelling / Audiobook' },
];

export const LanguageVoiceTables = {
  contentLanguages: CONTENT_LANGUAGES,
  vietnameseVoices: {
    north: VIETNAMESE_VOICES_NORTH,
    central: VIETNAMESE_VOICES_CENTRAL,
    south: VIETNAMESE_VOICES_SOUTH,
  },
  kokoroVoices: { female: KOKORO_FEMALE_VOICES, male: KOKORO_MALE_VOICES },
  cloudVoices: { male: CLOUD_MALE_VOICES, female: CLOUD_FEMALE_VOICES },
  defaultVoices: DEFAULT_VOICES,
  speakingStyles: SPEAKING_STYLES,
} as const;
