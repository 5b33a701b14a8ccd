// A whole motion project from a one-line idea with the user's own chat-model
// key: one request with a fixed system prompt, the answer parsed into scenes
// (their code runs only in the isolated scene runtime), optional narration.
import { audioService } from '@/speech/audio-service';
import { saveChatModelSettings, type ChatModelSettings } from './settings';

export type AspectRatio = '9:16' | '16:9';
export type AudioMode = 'with_narration' | 'none';

export interface GenerationRequest {
  idea: string;
  settings: ChatModelSettings;
  aspectRatio?: AspectRatio;
  targetDurationSec?: number;
  audioMode?: AudioMode;
  voice?: string;
  languageCode?: string;
  musicUrl?: string;
  onProgress?: (percent: number, text: string) => void;
  /** How long the chat model may take to answer (default GENERATION_LIMIT_MS). */
  chatModelLimitMs?: number;
}

export interface MotionScene {
  scene_id: string;
  order: number;
  title: string;
  voice_transcript: string;
  code: string;
  duration_sec: number;
  duration_frames: number;
  start_sec: number;
  end_sec: number;
  audio_url?: string;
  voice_audio?: string;
  tts_audio_url?: string;
  fps: number;
  actions: unknown[];
}

export interface MotionProjectResult {
  id: string;
  project_id: string;
  title: string;
  prompt: string;
  script: string;
  visual_style: 'universal_claude_motion';
  aspect_ratio: AspectRatio;
  fps: 60;
  duration_sec: number;
  total_frames: number;
  scenes: MotionScene[];
  audio_url?: string;
  bgm_url: string;
  bgm_volume: number;
  bg_color: string;
  status: 'ready';
  show_whisper_subs: boolean;
  subtitle_mode: 'original';
  whisper_active_mode: 'original';
  created_at: string;
}

let apiBase: string | null = null;

/** The chat-model endpoint's base address (a build setting). */
export function chatModelApiBase(): string {
  return (apiBase ?? (process.env.NEXT_PUBLIC_CHAT_MODEL_API_URL || 'https://api.anthropic.com')).replace(/\/+$/u, '');
}

/** Points the generator at another endpoint (tests). */
export function setChatModelApiBase(base: string | null): void {
  apiBase = base;
}

export function defaultMusicUrl(): string {
  return process.env.NEXT_PUBLIC_CLAUDE_MOTION_BGM_URL || 'https://fennick.orlune.com/ai-generated-images/fennick/bgm_modern_tech_pulse.mp3';
}

const MODEL_IDS: Record<string, string> = {
  'claude-sonnet-5.5': 'claude-3-7-sonnet-20250219',
  'claude-3-7-sonnet-20250219': 'claude-3-7-sonnet-20250219',
  'claude-opus-5.5': 'claude-3-opus-20240229',
  'claude-3-opus-20240229': 'claude-3-opus-20240229',
  'claude-3-5-sonnet-latest': 'claude-3-5-sonnet-latest',
};

export function chatModelId(setting: string): string {
  return MODEL_IDS[setting] ?? 'claude-3-7-sonnet-20250219';
}

type Answer = { content?: { text?: unknown }[]; error?: { message?: unknown } } | null;

/** Time limits of one call: the key test answers in seconds, a whole project may take minutes. */
export const KEY_TEST_LIMIT_MS = 60_000;
export const GENERATION_LIMIT_MS = 600_000;

export function noAnswerMessage(limitMs: number): string {
  return limitMs >= 60_000
    ? `Claude không phản hồi sau ${Math.round(limitMs / 60_000)} phút. Vui lòng thử lại.`
    : `Claude không phản hồi sau ${Math.round(limitMs / 1000)} giây. Vui lòng thử lại.`;
}

/** One call with its answer read; a peer that never answers ends in an error, not a wait without end. */
async function post(key: string, body: Record<string, unknown>, limitMs: number): Promise<{ res: Response; answer: Answer }> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), limitMs);
  try {
    const res = await fetch(chatModelApiBase() + '/v1/messages', {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'x-api-key': key,
        'anthropic-version': '2023-06-01',
        'anthropic-dangerous-direct-browser-access': 'true',
      },
      body: JSON.stringify(body),
      signal: abort.signal,
    });
    let answer: Answer = null;
    try {
      answer = (await res.json()) as Answer;
    } catch {
      if (abort.signal.aborted) throw new Error(noAnswerMessage(limitMs));
    }
    return { res, answer };
  } catch (e) {
    if (abort.signal.aborted) throw new Error(noAnswerMessage(limitMs));
    throw e;
  } finally {
    clearTimeout(timer);
  }
}

const firstText = (a: Answer): string => {
  const t = Array.isArray(a?.content) ? a.content[0]?.text : undefined;
  return typeof t === 'string' ? t : '';
};

const errorMessage = (a: Answer): string | null => {
  const m = a?.error?.message;
  return typeof m === 'string' && m ? m : null;
};

export async function testChatModelKey(settings: ChatModelSettings): Promise<{ success: boolean; message: string }> {
  const key = (settings.apiKey ?? '').trim();
  if (!key) return { success: false, message: 'Vui lòng nhập API Key của bạn' };
  try {
    const { res, answer } = await post(
      key,
      {
        model: chatModelId(settings.model),
        max_tokens: 30,
        messages: [{ role: 'user', content: 'Reply with ONLY the word "READY".' }],
      },
      KEY_TEST_LIMIT_MS,
    );
    if (!res.ok) return { success: false, message: errorMessage(answer) ?? `HTTP ${res.status}: Không thể xác thực API Key` };
    await saveChatModelSettings(settings);
    if (firstText(answer).trim().includes('READY')) return { success: true, message: `Kết nối thành công với ${settings.model}!` };
    return { success: true, message: 'Xác thực API Key thành công!' };
  } catch (e) {
    return { success: false, message: 'Lỗi kết nối mạng: ' + (e instanceof Error && e.message ? e.message : 'Network error') };
  }
}

/** Scene count and seconds per scene for a target length. */
export function sceneLayout(targetSec: number): { count: number; perScene: number } {
  const count = targetSec <= 15 ? 2 : targetSec <= 30 ? 4 : targetSec <= 45 ? 6 : 7;
  return { count, perScene: Math.round(targetSec / count) };
}

export function buildSystemPrompt(aspectRatio: AspectRatio, languageCode: string, withNarration: boolean): string {
  const canvas = aspectRatio === '9:16' ? '1080x1920' : '1920x1080';
  const language = languageCode.toLowerCase() === 'vi' ? '100% TIẾNG VIỆT CHUẨN' : '100% ENGLISH';
  const audio = withNarration
    ? 'Every scene MUST carry a natural, spoken voice_transcript sentence that narrates what the scene shows.'
    : 'The video is mute: voice_transcript may be empty.';
  return [
    'You are a world-class motion-graphics director and scene-code architect. You write complete, production-ready animated scenes.',
    '',
    'MANDATORY CONSTRAINTS:',
    '1. Frame rate: 60 fps.',
    `2. Canvas: ${canvas} (aspect ratio ${aspectRatio}).`,
    '3. Every scene uses useCurrentFrame() and useVideoConfig() and drives ALL motion with interpolate() (always with extrapolateLeft: "clamp" and extrapolateRight: "clamp") and spring() with config { damping: 14, stiffness: 120, mass: 0.8 }.',
    '4. Keyframes are computed from durationInFrames, never hard-coded: introEnd = Math.min(Math.round(fps * 0.5), Math.round(durationInFrames * 0.2)); outroStart = Math.max(introEnd + 1, durationInFrames - Math.round(fps * 0.5)); scene opacity = interpolate(frame, [0, introEnd, outroStart, durationInFrames], [0, 1, 1, 0], clamped).',
    '5. No CSS transitions, CSS animations or @keyframes, no backdrop-filter blur, no blur filter above 12px (use radial gradients instead): the export draws the DOM through an SVG foreignObject.',
    '6. Climax acceleration from 65% of the scene: climaxStart = durationInFrames * 0.65; after it, effectiveFrame = climaxStart + (frame - climaxStart) * 1.35; phases are taken modulo 2π.',
    '7. Visual language: glass-like cards, vector graphics (SVG), a three-tier layout (category pill on top, the main graphic in the centre at 60% of the height, a summary card at the bottom), system fonts.',
    '8. Every scene has the same dark background #060B18 with subtle grid lines; keep visual continuity between scenes.',
    '9. The entrance finishes within the first 1.0-1.5 s, and motion loops continuously (frame * speed modulo a cycle) so that no scene ever freezes.',
    '10. Each scene exports its component as `export const Scene_1 = () => { ... }`, `Scene_2`, ... (a function component).',
    `11. Language: ${language}.`,
    `12. Audio: ${audio}`,
    '',
    'RESPONSE FORMAT: return ONLY one raw JSON object: no code fence, no preamble, no commentary. Schema:',
    '{"title": string, "director_script": string, "visual_style": "universal_claude_motion", "scenes": [{"scene_id": number, "title": string, "voice_transcript": string, "estimated_duration_sec": number, "code": string}]}',
    'Sample scene code: "export const Scene_1 = () => { const frame = useCurrentFrame(); const { fps, durationInFrames } = useVideoConfig(); return <AbsoluteFill style={{ backgroundColor: \'#060B18\', width: \'100%\', height: \'100%\' }}>...</AbsoluteFill>; };"',
  ].join('\n');
}

export function buildUserMessage(idea: string, count: number, targetSec: number, perScene: number, aspectRatio: AspectRatio, withNarration: boolean): string {
  return (
    `Generate a ${count}-scene high-end motion graphics video about:\n"${idea}"\n\n` +
    `Target total duration: ~${targetSec}s (approx ${perScene}s per scene).\n` +
    `Orientation: ${aspectRatio}.\n` +
    `Audio Mode: ${withNarration ? 'Include spoken voice_transcript for each scene.' : 'Mute motion graphics only.'}\n\n` +
    'Remember: Return ONLY the raw JSON object. Do not wrap in markdown quotes.'
  );
}

/** The model answer's JSON object: fenced, bare, or inside prose. */
export function parseModelAnswer(text: string): Record<string, unknown> {
  const unfenced = text
    .replace(/^\s*```(?:json)?\s*/iu, '')
    .replace(/```\s*$/u, '')
    .trim();
  try {
    return JSON.parse(unfenced) as Record<string, unknown>;
  } catch {
    const start = unfenced.indexOf('{');
    const end = unfenced.lastIndexOf('}');
    if (start < 0 || end <= start) throw new Error('Claude không trả về đúng định dạng JSON yêu cầu.');
    try {
      return JSON.parse(unfenced.slice(start, end + 1)) as Record<string, unknown>;
    } catch (e) {
      throw new Error('Không thể parse dữ liệu JSON từ Claude: ' + (e instanceof Error ? e.message : String(e)));
    }
  }
}

/** The generated card that stands in for unusable scene code. */
export function titleCardCode(n: number, title: string): string {
  // A JSON string literal: backslashes, backticks, "${" and line breaks stay text.
  const text = JSON.stringify((title || `Phân cảnh ${n}`).replace(/"/gu, ''));
  return `export const Scene_${n} = () => {
  const frame = useCurrentFrame();
  const { fps, durationInFrames } = useVideoConfig();
  const introEnd = Math.min(Math.round(fps * 0.5), Math.round(durationInFrames * 0.2));
  const outroStart = Math.max(introEnd + 1, durationInFrames - Math.round(fps * 0.5));
  const opacity = interpolate(frame, [0, introEnd, outroStart, durationInFrames], [0, 1, 1, 0], { extrapolateLeft: 'clamp', extrapolateRight: 'clamp' });
  const pop = spring({ frame, fps, config: { damping: 14, stiffness: 120 } });
  return (
    <div style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', backgroundColor: '#060B18', opacity, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
      <div style={{ transform: 'scale(' + pop + ')', padding: '48px 64px', borderRadius: 32, background: 'rgba(34,211,238,0.08)', border: '1px solid rgba(34,211,238,0.35)', maxWidth: '80%' }}>
        <div style={{ fontSize: 42, fontWeight: 900, color: '#22D3EE', textAlign: 'center', fontFamily: 'system-ui, sans-serif' }}>{${text}}</div>
      </div>
    </div>
  );
};`;
}

export function checkedSceneCode(code: unknown, n: number, title: string): string {
  if (typeof code === 'string' && code.includes('export const') && code.includes('return')) return code;
  return titleCardCode(n, title);
}

const positive = (v: unknown): number | null => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN;
  return Number.isFinite(n) && n > 0 ? n : null;
};

const round2 = (v: number) => Math.round(v * 100) / 100;

/** The narration language for a voice: the English voices speak "en-US". */
export function narrationLanguage(voice: string): string {
  return voice.startsWith('en') || /^[ab][fm]_/u.test(voice) ? 'en-US' : 'vi';
}

export async function generateClaudeMotionProject(req: GenerationRequest): Promise<MotionProjectResult> {
  const progress = req.onProgress ?? (() => {});
  const settings = req.settings;
  const key = (settings.apiKey ?? '').trim();
  if (!key) throw new Error('Chưa cung cấp Claude API Key. Vui lòng nhập Key của bạn.');
  const idea = req.idea.trim();
  const aspectRatio = req.aspectRatio ?? '9:16';
  const target = req.targetDurationSec ?? 30;
  const withNarration = (req.audioMode ?? 'with_narration') === 'with_narration';
  const languageCode = req.languageCode ?? 'vi';
  progress(10, `Đang kết nối ${settings.model} và phân tích ý tưởng...`);
  const { count, perScene } = sceneLayout(target);

  progress(25, `Đang sinh kịch bản đồ họa & mã TSX 60fps từ ${settings.model}...`);
  const { res, answer } = await post(
    key,
    {
      model: chatModelId(settings.model),
      max_tokens: 12000,
      system: buildSystemPrompt(aspectRatio, languageCode, withNarration),
      messages: [{ role: 'user', content: buildUserMessage(idea, count, target, perScene, aspectRatio, withNarration) }],
    },
    req.chatModelLimitMs ?? GENERATION_LIMIT_MS,
  );
  if (!res.ok) {
    if (res.status === 429)
      throw new Error(
        'Tài khoản API Key Anthropic đã chạm ngưỡng giới hạn (Rate Limit - 429 Too Many Requests). Đối với tài khoản mới (Tier 1), hãy đợi 30-60 giây rồi thử lại.',
      );
    throw new Error(errorMessage(answer) ?? `HTTP ${res.status}: Lỗi gọi Claude API`);
  }
  const text = firstText(answer);
  if (!text.trim()) throw new Error('Claude không trả về nội dung hợp lệ.');
  progress(50, 'Đang phân tích cấu trúc mã nguồn TSX...');
  const parsed = parseModelAnswer(text);
  const rawScenes = parsed.scenes;
  if (!Array.isArray(rawScenes) || rawScenes.length === 0) throw new Error('Không tìm thấy danh sách phân cảnh (scenes) trong phản hồi của Claude.');

  const drafts = rawScenes.map((raw, i) => {
    const n = i + 1;
    // a non-object entry becomes a title card
    const s = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
    const title = typeof s.title === 'string' && s.title.trim() ? s.title : `Scene ${n}`;
    return {
      n,
      title,
      transcript: typeof s.voice_transcript === 'string' ? s.voice_transcript : '',
      code: checkedSceneCode(s.code, n, typeof s.title === 'string' ? s.title : ''),
      estimate: positive(s.estimated_duration_sec) ?? perScene,
      audio: undefined as string | undefined,
      duration: 0,
    };
  });

  if (withNarration) {
    progress(65, 'Đang tổng hợp giọng đọc AI thuyết minh (TTS Hi-Fi)...');
    const voice = req.voice ?? '';
    for (const d of drafts) {
      progress(65 + Math.round((d.n / drafts.length) * 20), `Đang tạo giọng đọc phân cảnh ${d.n}/${drafts.length}...`);
      d.duration = d.estimate;
      const spoken = (d.transcript || d.title).trim();
      if (!spoken) continue;
      try {
        const r = await audioService.generateSpeech({ text: spoken, voice_name: voice, language_code: narrationLanguage(voice), speaking_rate: 1 });
        if (r.audio_url) d.audio = r.audio_url;
        const len = positive(r.duration_sec);
        if (r.audio_url && len !== null) d.duration = round2(len + 0.35);
      } catch (e) {
        console.warn(`[ClaudeMotion] TTS for scene ${d.n} fallback:`, e);
      }
    }
  } else {
    progress(75, 'Đang khóa khung hình 60FPS cho chế độ chuyển động thuần...');
    for (const d of drafts) {
      d.duration = d.estimate;
      d.transcript = '';
    }
  }

  progress(95, 'Đang đóng gói cấu trúc Dự án Motion Studio...');
  let at = 0;
  const scenes: MotionScene[] = drafts.map((d) => {
    const start = at;
    at = round2(at + d.duration);
    const scene: MotionScene = {
      scene_id: `scene_${d.n}`,
      order: d.n,
      title: d.title,
      voice_transcript: withNarration ? d.transcript : '',
      code: d.code,
      duration_sec: d.duration,
      duration_frames: Math.round(60 * d.duration),
      start_sec: start,
      end_sec: at,
      fps: 60,
      actions: [],
    };
    if (withNarration && d.audio) {
      scene.audio_url = d.audio;
      scene.voice_audio = d.audio;
      scene.tts_audio_url = d.audio;
    }
    // `fps` and `actions` keep their place after the audio fields
    const { fps, actions, ...rest } = scene;
    return { ...rest, fps, actions };
  });
  const duration = round2(drafts.reduce((s, d) => s + d.duration, 0));
  const now = Date.now();
  const title = typeof parsed.title === 'string' && parsed.title.trim() ? parsed.title : 'Claude Motion: ' + idea.slice(0, 30);
  const script = typeof parsed.director_script === 'string' && parsed.director_script.trim() ? parsed.director_script : idea;
  const project: MotionProjectResult = {
    id: `proj_claude_${now}`,
    project_id: `proj_claude_${now}`,
    title,
    prompt: idea,
    script,
    visual_style: 'universal_claude_motion',
    aspect_ratio: aspectRatio,
    fps: 60,
    duration_sec: duration,
    total_frames: Math.round(60 * duration),
    scenes,
    bgm_url: req.musicUrl ?? defaultMusicUrl(),
    bgm_volume: 0.25,
    bg_color: '#060B18',
    status: 'ready',
    show_whisper_subs: true,
    subtitle_mode: 'original',
    whisper_active_mode: 'original',
    created_at: new Date(now).toISOString(),
  };
  progress(100, 'Hoàn tất! Sẵn sàng mở trong Studio.');
  return project;
}
