// The cloud engine: the maker's render service draws the same project.
import { rec, str, type ExportScene } from './types';

/** The cloud client's part this engine uses; the full client plugs in here. */
export interface CloudRenderClient {
  getApiBaseUrl(): string;
  getIdToken(): Promise<string | null>;
  uploadTempMedia(file: Blob, onProgress?: (sent: number, total: number) => void): Promise<{ url?: string }>;
}

function defaultBase(): string {
  return (process.env.NEXT_PUBLIC_AI_SERVICE_URL || '').replace(/\/api\/?$/, '');
}

let client: CloudRenderClient = {
  getApiBaseUrl: defaultBase,
  getIdToken: async () => null,
  uploadTempMedia: async () => {
    throw new Error('Cloud uploads are not available in this build');
  },
};

export function cloudRenderClient(): CloudRenderClient {
  return client;
}

export function setCloudRenderClient(next: CloudRenderClient): void {
  client = next;
}

const NEWS_STYLES = ['video_news_60s', 'news_video', 'breaking_news', 'video_news'];

export interface CloudRenderInput {
  scenes: ExportScene[];
  project: Record<string, unknown>;
  visualStyle: string;
  /** The voice url after the dialog's choice; a blob url is uploaded first. */
  audioUrl: string;
  rawAudioFile?: Blob | null;
  extendedVideoUrl?: string;
  /** The rest of the body (sizes, audio, captions, styles). */
  body: Record<string, unknown>;
  fileName: string;
  onProgress: (percent: number, status: string) => void;
  download: (blob: Blob, fileName: string) => void;
  openWindow?: (url: string) => void;
  pollMs?: number;
  maxPolls?: number;
}

const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);

export async function runCloudRender(input: CloudRenderInput): Promise<void> {
  const c = cloudRenderClient();
  const report = input.onProgress;
  report(10, 'Initializing cloud animation render...');
  let audioUrl = input.audioUrl;
  try {
    if (input.rawAudioFile) audioUrl = (await c.uploadTempMedia(input.rawAudioFile)).url || audioUrl;
    else if (audioUrl.startsWith('blob:')) {
      const blob = await (await fetch(audioUrl)).blob();
      audioUrl = (await c.uploadTempMedia(new File([blob], 'audio_track.mp3', { type: blob.type || 'audio/mpeg' }))).url || audioUrl;
    }
  } catch (e) {
    console.warn('[Export] cloud audio upload failed, keeping the old url:', e);
  }

  report(15, 'Đang kiểm tra và chuẩn bị dữ liệu render...');
  const style = input.visualStyle.toLowerCase();
  const news = NEWS_STYLES.includes(style);
  const p = input.project;
  const projectVideo = str(p.video_url) || str(p.mp4_url) || str(p.source_video_url) || str(rec(p.default_params).video_url) || str(input.extendedVideoUrl) || str(p.asset_url);
  const scenes = input.scenes.map((s) => ({ ...s }));
  scenes.forEach((s, i) => {
    if (i === 0 && !s.video_url && !s.image_url && !news && projectVideo) s.video_url = projectVideo;
    if (news && s.image_url) delete s.video_url;
    if (s.image_url) s.bg_image_url = s.image_url;
  });
  const bgImage = str(p.bg_image_url) || str(p.background_image_url);
  const bare = scenes.find((s) => !s.image_url && !s.bg_image_url);
  if (bare && bgImage) bare.bg_image_url = bgImage;
  for (let i = 0; i < scenes.length; i++) {
    const s = scenes[i]!;
    const raw = s._rawFile;
    if (!(raw instanceof Blob)) continue;
    const kind = raw.type.startsWith('image/') ? 'hình ảnh' : 'video';
    const answer = await c.uploadTempMedia(raw, (sent, total) =>
      report(20, 'Đang tải ' + kind + ' phân cảnh ' + (i + 1) + '/' + scenes.length + ' (' + Math.round((sent / total) * 100) + '% - ' + mb(sent) + 'MB / ' + mb(total) + 'MB)...'),
    );
    if (answer.url) {
      if (kind === 'video') s.video_url = answer.url;
      else s.image_url = answer.url;
    }
    delete s._rawFile;
  }

  report(30, 'Đang khởi tạo tiến trình dựng video trên máy chủ...');
  const base = c.getApiBaseUrl();
  const token = await c.getIdToken();
  const headers: Record<string, string> = { 'Content-Type': 'application/json', ...(token ? { Authorization: 'Bearer ' + token } : {}) };
  const body = { ...input.body, scenes, visualStyle: input.visualStyle, audioUrl: input.body.audioUrl === undefined ? undefined : audioUrl };
  const started = await fetch(base + '/api/tavelo/video-generator/render-full', { method: 'POST', headers, body: JSON.stringify(body) });
  const startAnswer = rec(await started.json().catch(() => ({})));
  if (!started.ok) throw new Error(str(startAnswer.message) || str(startAnswer.error) || 'Server render failed to start');
  const jobId = str(startAnswer.jobId) || str(startAnswer.id);
  if (!jobId) throw new Error('No job ID returned from render service');

  const pollMs = input.pollMs ?? 3_000;
  const maxPolls = input.maxPolls ?? 180;
  for (let n = 0; n < maxPolls; n++) {
    await new Promise((r) => setTimeout(r, pollMs));
    const r = await fetch(base + '/api/tavelo/video-generator/render-status/' + encodeURIComponent(jobId), { headers }).catch(() => null);
    if (!r || !r.ok) continue;
    const st = rec(await r.json().catch(() => ({})));
    if (typeof st.progress === 'number') report(Math.min(95, Math.max(30, st.progress)), 'Đang dựng video trên máy chủ...');
    if (st.status === 'completed' && str(st.videoUrl)) {
      report(100, 'Đang tải video về máy tính...');
      try {
        const v = await fetch(str(st.videoUrl));
        if (!v.ok) throw new Error('HTTP ' + v.status);
        input.download(await v.blob(), input.fileName);
      } catch {
        (input.openWindow ?? ((u) => window.open(u, '_blank')))(str(st.videoUrl));
      }
      return;
    }
    if (st.status === 'failed' || st.status === 'error') throw new Error(str(st.message) || 'Lỗi xử lý render video trên máy chủ');
  }
  throw new Error('Video rendering is taking longer than expected. Please try again.');
}
