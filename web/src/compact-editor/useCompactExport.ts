// The compact screen's cloud export: scene media sent up first, then the
// render job polled every 5 s for at most five minutes. The dialog can be
// hidden while the job runs; the end of the job opens it again.
import { useCallback, useEffect, useRef, useState } from 'react';
import { fennickService } from '@/cloud/service';
import { uploadTempMedia } from '@/cloud/uploads';
import { LibraryCache } from '@/cloud/library';
import { saveMediaFileAs } from '@/desktop/save-media';
import type { Translate } from '@/i18n/language';
import { EXPORT_MAX_POLLS, EXPORT_POLL_MS, exportFileName, pollPercent, type CompactScene, type Rec } from './rules';

export type ExportPhase = 'rendering' | 'completed' | 'failed';

export interface CompactExportState {
  open: boolean;
  phase: ExportPhase;
  progress: number;
  message: string;
  elapsedSec: number;
  mp4Url?: string;
  jobId?: string;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
// addresses the cloud renderer cannot reach: page memory, inline data, this machine's files
const isLocal = (u: unknown) => typeof u === 'string' && /^(?:blob:|data:|asset:)/.test(u);

async function sendUp(source: Blob | string, name: string): Promise<string> {
  const blob = typeof source === 'string' ? await (await fetch(source)).blob() : source;
  const form = new FormData();
  form.append('file', blob, name);
  const answer = (await uploadTempMedia(form)) as Rec;
  const url = str(answer?.url) || str(answer?.file_url) || str(answer?.media_url);
  if (!url) throw new Error('no address');
  return url;
}

/** One scene with its page-only media replaced by uploaded copies; a failed upload keeps the old value. */
export async function prepareSceneForExport(s: CompactScene): Promise<CompactScene> {
  const scene: CompactScene = { ...s };
  const id = String(scene.scene_id ?? '');
  const raw = scene._rawFile;
  if (typeof Blob !== 'undefined' && raw instanceof Blob) {
    try {
      const url = await sendUp(raw, (raw as File).name || 'scene_media');
      if (raw.type.startsWith('video/')) {
        scene.video_url = url;
        delete scene.image_url;
      } else {
        scene.image_url = url;
        delete scene.video_url;
      }
    } catch (e) {
      console.warn('Could not upload temp media for scene ' + id + ':', e);
    }
  } else if (isLocal(scene.video_url)) {
    try {
      scene.video_url = await sendUp(str(scene.video_url), 'scene_video.mp4');
    } catch (e) {
      console.warn('Could not upload temp blob video for scene ' + id + ':', e);
    }
  } else if (isLocal(scene.image_url)) {
    try {
      scene.image_url = await sendUp(str(scene.image_url), 'scene_image.jpg');
    } catch (e) {
      console.warn('Could not upload temp blob image for scene ' + id + ':', e);
    }
  }
  // the scene's second address of a local clip goes with the uploaded one
  if (isLocal(scene.mp4_url) && str(scene.video_url) && !isLocal(scene.video_url)) scene.mp4_url = scene.video_url;
  const bg = str(scene.bg_image_url) || str(scene.bg_url);
  if (isLocal(bg)) {
    try {
      const url = await sendUp(bg, 'custom_bg.jpg');
      scene.bg_image_url = url;
      scene.bg_url = url;
    } catch (e) {
      console.warn('Could not upload temp blob bg for scene ' + id + ':', e);
    }
  }
  if (Array.isArray(scene.elements)) {
    scene.elements = await Promise.all(
      (scene.elements as Rec[]).map(async (el) => {
        if (!['image', 'brand_icon', 'sticker'].includes(str(el.type)) || !isLocal(el.content)) return el;
        try {
          return { ...el, content: await sendUp(str(el.content), 'element_asset.png') };
        } catch (e) {
          console.warn('Could not upload blob element for ' + str(el.id) + ':', e);
          return el;
        }
      }),
    );
  }
  delete scene._rawFile;
  return scene;
}

export interface ExportRequest {
  projectId: string;
  scenes: CompactScene[];
  options: Rec;
}

export function useCompactExport(t: Translate) {
  const [state, setState] = useState<CompactExportState | null>(null);
  const [exporting, setExporting] = useState(false);
  const ticker = useRef<ReturnType<typeof setInterval> | null>(null);
  const poller = useRef<ReturnType<typeof setInterval> | null>(null);
  const hidden = useRef(false);
  const live = useRef(true);

  const stopTimers = useCallback(() => {
    if (ticker.current) clearInterval(ticker.current);
    if (poller.current) clearInterval(poller.current);
    ticker.current = null;
    poller.current = null;
  }, []);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      stopTimers();
    };
  }, [stopTimers]);

  const set = useCallback((patch: Partial<CompactExportState>, end = false) => {
    if (!live.current) return;
    if (end) hidden.current = false;
    setState((s) => (s ? { ...s, ...patch, open: end ? true : hidden.current ? false : s.open } : s));
  }, []);

  const finish = useCallback(
    async (projectId: string, mp4Url: string | undefined, jobId: string | undefined) => {
      stopTimers();
      set({ phase: 'completed', progress: 100, message: t('🎉 Xuất video MP4 thành công!', '🎉 MP4 Export Completed!'), mp4Url, jobId }, true);
      if (mp4Url) await saveMediaFileAs(mp4Url, exportFileName(projectId)).catch(() => false);
    },
    [set, stopTimers, t],
  );
  const fail = useCallback(
    (message: string) => {
      stopTimers();
      set({ phase: 'failed', message }, true);
    },
    [set, stopTimers],
  );

  const start = useCallback(
    async (build: () => Promise<ExportRequest>) => {
      stopTimers();
      hidden.current = false;
      setExporting(true);
      setState({ open: true, phase: 'rendering', progress: 8, message: t('🎬 Đang khởi tạo tiến trình render video MP4 chất lượng cao...', 'Initializing high-quality MP4 video render...'), elapsedSec: 0 });
      ticker.current = setInterval(() => setState((s) => (s ? { ...s, elapsedSec: s.elapsedSec + 1 } : s)), 1_000);
      try {
        set({ message: t('📤 Đang chuẩn bị và tải media phân cảnh lên...', 'Uploading scene media...') });
        const req = await build();
        const answer = await fennickService.exportMP4(req.projectId, req.scenes, req.options);
        const firstUrl = str(answer.mp4_url) || undefined;
        const jobId = str(answer.job_id) || undefined;
        if (firstUrl && answer.status === 'completed') {
          await finish(req.projectId, firstUrl, jobId);
          return;
        }
        if (!jobId) throw new Error(str(answer.detail) || str(answer.message) || t('❌ Xuất video thất bại', '❌ Export failed'));
        // one request per tick, whether or not the last one has answered
        let polls = 0;
        let over = false;
        const poll = async (n: number) => {
          try {
            const st = await fennickService.checkExportStatus(jobId);
            if (!live.current || over) return;
            if (st.status === 'completed' || st.status === 'done') {
              over = true;
              const url = str(st.mp4_url) || firstUrl;
              LibraryCache.notifyLibraryUpdated('videos');
              LibraryCache.notifyLibraryUpdated('projects');
              await finish(req.projectId, url, jobId);
              return;
            }
            if (st.status === 'failed') {
              over = true;
              fail(str(st.error) || str(st.message) || t('❌ Render video thất bại', 'Video render failed'));
              return;
            }
            set({ progress: pollPercent(n, st.progress), message: str(st.message) || t('✨ Đang ghép âm thanh, khung hình & phụ đề...', 'Rendering frames, subtitles & audio...') });
          } catch (e) {
            console.warn('Poll status failed:', e);
          }
          if (n >= EXPORT_MAX_POLLS && !over && live.current) {
            over = true;
            fail(t('⏱️ Quá thời gian 5 phút. Vui lòng kiểm tra lại trong Thư viện video sau ít phút.', 'Timeout after 5 mins. Please check Videos Library shortly.'));
          }
        };
        poller.current = setInterval(() => {
          polls += 1;
          if (polls >= EXPORT_MAX_POLLS && poller.current) clearInterval(poller.current);
          void poll(polls);
        }, EXPORT_POLL_MS);
      } catch (e) {
        fail((e instanceof Error && e.message) || t('❌ Xuất video thất bại', '❌ Export failed'));
      } finally {
        if (live.current) setExporting(false);
      }
    },
    [fail, finish, set, stopTimers, t],
  );

  const hide = useCallback(() => {
    hidden.current = true;
    setState((s) => (s ? { ...s, open: false } : s));
  }, []);
  const close = useCallback(() => setState((s) => (s ? { ...s, open: false } : s)), []);

  return { state, exporting, start, hide, close };
}
