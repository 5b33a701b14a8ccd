// The science explainer's hook: its first scene shows the hook video.

export const HOOK_STYLES = ['science_explainer', 'stem_explainer', 'science_math', 'science'];

export interface HookScene {
  scene_id?: string | number;
  component_name?: string;
  hook_stage?: unknown;
  hook_video_url?: string;
  video_url?: string;
  mp4_url?: string;
  visual_style?: string;
  template_type?: string;
  code?: string;
  duration_sec?: number;
  duration_frames?: number;
  fps?: number;
  title?: string;
  summary_text?: string;
  voice_transcript?: string;
  [key: string]: unknown;
}

export interface HookSceneOptions {
  sceneId: string | number;
  hookVideoUrl?: string;
  durationSec?: number;
  title?: string;
  summary?: string;
  width?: number;
  height?: number;
  isVi?: boolean;
}

function isFirstScene(scene: HookScene): boolean {
  return (
    String(scene.scene_id ?? '') === '1' || scene.component_name === 'Scene_1' || !!scene.hook_stage || !!scene.hook_video_url
  );
}

function cleanText(text: string): string {
  return text.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\r?\n|\r/g, ' ');
}

/** The text of a scene component that plays the hook video full-canvas. */
export function buildHookVideoSceneCode(options: HookSceneOptions): string {
  const isVi = options.isVi !== false;
  const duration = Math.max(1, Number.isFinite(options.durationSec) ? (options.durationSec as number) : 8);
  const width = options.width || 1080;
  const height = options.height || 1920;
  const title = cleanText(options.title || (isVi ? 'HIỆN TƯỢNG KHOA HỌC' : 'SCIENTIFIC PHENOMENON'));
  const summary = cleanText((options.summary || (isVi ? 'Quan sát hiện tượng thực tế' : 'Observing phenomenon')).slice(0, 260));
  const badge = isVi ? 'HIỆN TƯỢNG THỰC TẾ // HOOK' : 'REAL PHENOMENON // HOOK';
  const scan = isVi ? 'QUÉT CẤU TRÚC 3D [X-RAY ACTIVE]' : '3D TELEMETRY SCAN [ACTIVE]';
  const builtIn = JSON.stringify(options.hookVideoUrl || '');
  const name = `Scene_${String(options.sceneId).replace(/[^A-Za-z0-9_]/g, '_')}`;
  return `const ${name} = () => {
  const frame = useCurrentFrame();
  const { fps } = useVideoConfig();
  const engine = typeof useRemotion === 'function' ? useRemotion() : {};
  const videoRef = React.useRef(null);
  const W = ${width};
  const H = ${height};
  const DURATION = ${duration};
  const time = frame / (fps || 30);
  const title = "${title}";
  const summary = "${summary}";
  const hookVideoUrl = (engine && (engine.hookVideoUrl || engine.videoUrl)) || ${builtIn};
  const hasVideo = typeof hookVideoUrl === 'string' && !hookVideoUrl.includes('hook_video_url') &&
    /^(http|blob:|asset:|data:|\\/)/.test(hookVideoUrl);
  const playing = !!(engine && engine.isPlaying);
  const volume = engine && typeof engine.videoAudioVolume === 'number' ? engine.videoAudioVolume : 0.25;
  const muted = !!(engine && (engine.isVideoAudioMuted || engine.muted));
  React.useEffect(() => {
    const v = videoRef.current;
    if (!v) return;
    v.volume = Math.max(0, Math.min(1, volume));
    v.muted = muted;
    const drift = Math.abs(v.currentTime - time);
    if (drift > (playing ? 0.25 : 0.04)) { try { v.currentTime = time; } catch (e) {} }
    if (playing && v.paused) { const p = v.play(); if (p && p.catch) p.catch(() => {}); }
    if (!playing && !v.paused) v.pause();
  });
  const end = DURATION;
  const panel = Math.max(0, Math.min(1, (time - (end - 2.5)) / 0.7));
  const scanStart = end - 0.8;
  const scanP = Math.max(0, Math.min(1, (time - scanStart) / 0.8));
  const scanIn = Math.max(0, Math.min(1, (time - scanStart) / 0.1));
  const scanOut = Math.max(0, Math.min(1, (end - time) / 0.05));
  const scanOpacity = time >= scanStart ? Math.min(scanIn, scanOut) : 0;
  return (
    <AbsoluteFill style={{ width: W, height: H, overflow: 'hidden', background: '#02060d' }}>
      {hasVideo ? (
        <video ref={videoRef} src={hookVideoUrl} playsInline muted={muted}
          style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover' }} />
      ) : (
        <AbsoluteFill style={{ background: 'radial-gradient(circle at 50% 40%, #0b2a3f 0%, #02060d 70%)',
          alignItems: 'center', justifyContent: 'center', padding: 80, textAlign: 'center' }}>
          <div style={{ color: '#22d3ee', fontSize: 44, fontWeight: 800 }}>{title}</div>
          <div style={{ color: '#e2e8f0', fontSize: 22, marginTop: 24 }}>{summary}</div>
        </AbsoluteFill>
      )}
      <div style={{ position: 'absolute', top: 48, left: 48, padding: '10px 18px', borderRadius: 8,
        background: 'rgba(2, 6, 13, 0.7)', border: '1px solid #22d3ee', color: '#22d3ee', fontSize: 22,
        fontWeight: 700, letterSpacing: 2 }}>${badge}</div>
      <div style={{ position: 'absolute', left: 48, right: 48, bottom: 160, padding: 24, borderRadius: 12,
        background: 'rgba(2, 6, 13, 0.75)', border: '1px solid rgba(34, 211, 238, 0.6)', opacity: panel }}>
        <div style={{ color: '#22d3ee', fontSize: 30, fontWeight: 800 }}>{title}</div>
        <div style={{ color: '#94a3b8', fontSize: 18, marginTop: 8, letterSpacing: 2 }}>${scan}</div>
      </div>
      <div style={{ position: 'absolute', left: 0, right: 0, height: 4, top: scanP * H,
        background: '#22d3ee', boxShadow: '0 0 24px #22d3ee', opacity: scanOpacity }} />
    </AbsoluteFill>
  );
};
export default ${name};
`;
}

function sceneStyle(scene: HookScene, style: string | null | undefined): string {
  return String(scene.visual_style || scene.template_type || style || '').toLowerCase();
}

/** Puts the hook video into the first scene of a science explainer. */
export function applyHookVideo(
  scene: HookScene,
  style: string | null | undefined,
  canvasWidth?: number,
  canvasHeight?: number,
): { code: string | undefined; hookVideoUrl: string | undefined } {
  const source = scene.hook_video_url || scene.video_url || scene.mp4_url;
  const first = isFirstScene(scene);
  if (!HOOK_STYLES.includes(sceneStyle(scene, style)) || !first || !source) {
    return { code: scene.code, hookVideoUrl: undefined };
  }
  let code = typeof scene.code === 'string' ? scene.code : '';
  code = code.split('{hook_video_url}').join(source);
  code = code.replace(/(\bconst\s+hookVideoUrl\s*=\s*)(["'`])(?:(?!\2)[^\\]|\\.)*\2/g, (_m, head: string) => head + JSON.stringify(source));
  code = code
    .split('hookVideoUrl.startsWith("http")')
    .join(
      '(hookVideoUrl.startsWith("http") || hookVideoUrl.startsWith("blob:") || hookVideoUrl.startsWith("asset:") || hookVideoUrl.startsWith("/") || hookVideoUrl.startsWith("data:"))',
    );
  if (!code.includes('<video')) {
    const fps = scene.fps || 30;
    const duration =
      typeof scene.duration_sec === 'number' && scene.duration_sec > 0
        ? scene.duration_sec
        : typeof scene.duration_frames === 'number' && scene.duration_frames > 0
          ? scene.duration_frames / fps
          : 8;
    code = buildHookVideoSceneCode({
      sceneId: scene.scene_id ?? 1,
      hookVideoUrl: source,
      durationSec: duration,
      ...(scene.title ? { title: scene.title } : {}),
      ...(scene.summary_text || scene.voice_transcript ? { summary: scene.summary_text || scene.voice_transcript } : {}),
      ...(canvasWidth ? { width: canvasWidth } : {}),
      ...(canvasHeight ? { height: canvasHeight } : {}),
    });
  }
  return { code, hookVideoUrl: source };
}
