'use client';
// The editor's cloud tools by style: the AI chat over a scene's code (or a
// finance scene's design), a scene picture redrawn, a Veo clip extended and
// the user's saved templates. Generated code is only stored on the scene: the
// preview runs it in the isolated scene runtime.
import { useEffect, useState } from 'react';
import { fennickService } from '@/cloud/service';
import { ScienceChatDialog } from '@/compact-editor/ScienceChatDialog';
import { persistMedia } from '@/project';
import type { StudioPanelContext } from './panel-context';
import type { StudioScene } from './scene-rules';
import { templateFields, withTemplateLayouts } from './user-template';

type Json = Record<string, unknown>;
const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const rec = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});

export const CHAT_STYLES = ['science_explainer', 'stem_explainer', 'character_animation', 'character_mascot', 'financial_editorial_motion'];
export const VEO_STYLES = ['animation_ads_image_veo', 'product_ads_omni'];

/** The picture addresses a redesign answered, in order. */
export function redesignedImages(answer: Json): string[] {
  const lists = [answer.images, answer.image_urls, answer.new_images].filter(Array.isArray) as unknown[][];
  const out = lists.flat().map((v) => str(v) || str(rec(v).url) || str(rec(v).image_url));
  out.push(str(answer.image_url), str(answer.new_image_url));
  return [...new Set(out.filter(Boolean))];
}

/** A cloud action of a tool, one at a time: busy while it runs, its failure told in an alert. */
function useCloudAction(): [boolean, (work: () => Promise<void>) => Promise<void>] {
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (e) {
      window.alert(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
    }
  };
  return [busy, run];
}

export interface StudioCloudToolsProps {
  ctx: StudioPanelContext;
  /** Replaces the scene list through the history. */
  commit: (fn: (cur: StudioScene[]) => StudioScene[]) => void;
  slide?: { moduleId: string; slideIndex: number };
}

function FinanceChat({ ctx, onClose }: { ctx: StudioPanelContext; onClose: () => void }) {
  const [input, setInput] = useState('');
  const [busy, run] = useCloudAction();
  const scene = ctx.activeScene;
  const send = async () => {
    const request = input.trim();
    if (!request || busy || !scene) return;
    await run(async () => {
      const answer = await fennickService.editFinancialDesign({ project_id: ctx.projectId, scene_id: scene.scene_id, financial_spec: scene.financial_spec ?? {}, user_request: request, language_code: 'vi' });
      const spec = answer.financial_spec ?? answer.spec;
      if (spec && typeof spec === 'object') ctx.updateScene(scene.scene_id ?? 1, { financial_spec: spec } as Partial<StudioScene>);
      ctx.notify(str(answer.explanation) || str(answer.message) || '✅ Đã cập nhật thiết kế', 2_500);
      setInput('');
    });
  };
  return (
    <div role="dialog" aria-label="Finance AI" className="fixed bottom-4 right-4 z-[65] w-80 rounded-xl border border-white/10 bg-slate-900 p-3 text-xs text-white shadow-xl">
      <div className="mb-2 flex items-center justify-between">
        <b>Finance AI</b>
        <button type="button" aria-label="Đóng" onClick={onClose}>✕</button>
      </div>
      <div className="flex gap-2">
        <input aria-label="Yêu cầu" value={input} disabled={busy} onChange={(e) => setInput(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && void send()} className="min-w-0 flex-1 rounded bg-slate-800 px-2 py-1" />
        <button type="button" aria-label="Gửi" disabled={busy} onClick={() => void send()} className="rounded bg-violet-600 px-3">➤</button>
      </div>
    </div>
  );
}

function VeoExtend({ ctx, onClose }: { ctx: StudioPanelContext; onClose: () => void }) {
  const [prompt, setPrompt] = useState('');
  const [seconds, setSeconds] = useState(5);
  const [resolution, setResolution] = useState('720p');
  const [busy, run] = useCloudAction();
  const scene = ctx.scenes[0];
  const extend = async () => {
    const video = str(scene?.video_url) || str(scene?.mp4_url);
    if (!scene || !video) return window.alert('Chưa có video để nối dài.');
    await run(async () => {
      const answer = await fennickService.extendVeoVideo({ project_id: ctx.projectId, video_url: video, prompt: prompt.trim(), duration_sec: seconds, extension_seconds: seconds, resolution });
      const url = str(answer.video_url) || str(answer.extended_video_url);
      if (!url) throw new Error('Lỗi nối dài video với AI');
      const length = Number(answer.duration_sec);
      const own = typeof scene.duration_sec === 'number' ? scene.duration_sec : 0;
      ctx.updateScene(scene.scene_id ?? 1, { video_url: url, mp4_url: url, duration_sec: Number.isFinite(length) && length > 0 ? length : own + seconds, duration_frames: undefined } as Partial<StudioScene>);
      onClose();
    });
  };
  return (
    <div role="dialog" aria-label="Nối dài video" className="fixed bottom-4 right-4 z-[65] w-80 space-y-2 rounded-xl border border-white/10 bg-slate-900 p-3 text-xs text-white shadow-xl">
      <div className="flex items-center justify-between">
        <b>Nối dài video (Veo)</b>
        <button type="button" aria-label="Đóng" onClick={onClose}>✕</button>
      </div>
      <textarea aria-label="Mô tả đoạn nối" value={prompt} onChange={(e) => setPrompt(e.target.value)} className="h-16 w-full rounded bg-slate-800 p-2" />
      <label className="flex items-center gap-2">
        Thời lượng (s)
        <input aria-label="Thời lượng nối" type="number" min={1} max={20} value={seconds} onChange={(e) => Number.isFinite(e.target.valueAsNumber) && setSeconds(e.target.valueAsNumber)} className="w-16 rounded bg-slate-800 px-1" />
      </label>
      <select aria-label="Độ phân giải" value={resolution} onChange={(e) => setResolution(e.target.value)} className="rounded bg-slate-800 px-1 py-1">
        <option value="720p">720p</option>
        <option value="1080p">1080p</option>
      </select>
      <button type="button" disabled={busy} onClick={() => void extend()} className="w-full rounded bg-violet-600 py-1.5 font-semibold disabled:opacity-50">{busy ? 'Đang nối dài…' : 'Nối dài'}</button>
    </div>
  );
}

function Templates({ ctx, commit, onClose }: { ctx: StudioPanelContext; commit: StudioCloudToolsProps['commit']; onClose: () => void }) {
  const [list, setList] = useState<Json[] | null>(null);
  useEffect(() => {
    let live = true;
    void fennickService.getUserTemplates().then((l) => live && setList(l));
    return () => {
      live = false;
    };
  }, []);
  const apply = (t: Json) => {
    ctx.applyProjectFields(templateFields(t));
    commit((cur) => withTemplateLayouts(cur, t));
    ctx.notify(`✅ Đã áp dụng mẫu: ${str(t.name)}`, 2_500);
    onClose();
  };
  return (
    <div role="dialog" aria-label="Mẫu của tôi" className="fixed bottom-4 right-4 z-[65] max-h-96 w-80 overflow-y-auto rounded-xl border border-white/10 bg-slate-900 p-3 text-xs text-white shadow-xl">
      <div className="mb-2 flex items-center justify-between">
        <b>Mẫu của tôi</b>
        <button type="button" aria-label="Đóng" onClick={onClose}>✕</button>
      </div>
      {list === null ? <p>…</p> : !list.length ? <p className="text-white/60">Chưa có mẫu nào.</p> : (
        <ul className="space-y-1">
          {list.map((t, i) => (
            <li key={str(t.id) || i} className="flex items-center gap-2">
              <span className="flex-1 truncate">{str(t.name) || 'Mẫu'}</span>
              <button type="button" className="rounded bg-violet-600 px-2 py-0.5" onClick={() => apply(t)}>Áp dụng</button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function StudioCloudTools({ ctx, commit, slide }: StudioCloudToolsProps) {
  const [open, setOpen] = useState<'chat' | 'veo' | 'templates' | null>(null);
  const [busy, run] = useCloudAction();
  const style = ctx.doc.visualStyle;
  const scene = ctx.activeScene;
  const toggle = (k: NonNullable<typeof open>) => setOpen((o) => (o === k ? null : k));

  const regenerate = async () => {
    if (!scene) return;
    const prompt = window.prompt('Mô tả thay đổi cho phân cảnh:', '');
    if (prompt === null) return;
    await run(async () => {
      if (slide) {
        const answer = await fennickService.regenerateSlideScene({ module_id: slide.moduleId, slide_index: slide.slideIndex, scene_id: String(scene.scene_id), user_prompt: prompt, visual_style: style, bg_color: ctx.doc.bgColor });
        const scenes = (Array.isArray(answer.scenes) ? answer.scenes : Array.isArray(rec(answer.data).scenes) ? (rec(answer.data).scenes as unknown[]) : []).map(rec);
        const own = scenes.find((s) => String(s.scene_id) === String(scene.scene_id)) ?? scenes[0];
        if (!own) throw new Error('Lỗi tái tạo phân cảnh');
        ctx.updateScene(scene.scene_id ?? 1, { ...own, scene_id: scene.scene_id } as Partial<StudioScene>);
      } else {
        const answer = await fennickService.redesignSceneImage({ project_id: ctx.projectId, scene_id: scene.scene_id, prompt, user_prompt: prompt, image_url: scene.image_url, provider: str(ctx.doc.base.image_provider) || 'gemini', visual_style: style, aspect_ratio: ctx.doc.aspectRatio });
        const urls = redesignedImages(answer);
        if (!urls.length) throw new Error('Lỗi tái tạo hình ảnh');
        // kept in the project folder: the cloud's addresses may not last
        const stored = await Promise.all(urls.map((u, i) => persistMedia(ctx.projectId || 'default_project', u, `scene_${scene.scene_id}_${i + 1}.png`, 'vox_regenerated').catch(() => ({ localPath: '', assetUrl: u }))));
        const firstPic = stored[0]!;
        ctx.updateScene(scene.scene_id ?? 1, { image_url: firstPic.assetUrl || urls[0], local_image_path: firstPic.localPath || undefined, regenerated_images: stored.map((s, i) => s.assetUrl || urls[i]) } as Partial<StudioScene>);
      }
      ctx.notify('✅ Đã tái tạo phân cảnh', 2_500);
    });
  };

  const chat = CHAT_STYLES.includes(style);
  const finance = style === 'financial_editorial_motion';
  return (
    <div className="flex shrink-0 items-center gap-2 border-b border-white/10 bg-slate-900/80 px-3 py-1 text-xs text-white" data-testid="studio-cloud-tools">
      {chat && <button type="button" aria-pressed={open === 'chat'} className="rounded bg-white/10 px-2 py-1 aria-pressed:bg-violet-600" onClick={() => toggle('chat')}>💬 Chat AI</button>}
      {(slide || scene?.image_url) && <button type="button" disabled={busy} className="rounded bg-white/10 px-2 py-1 disabled:opacity-50" onClick={() => void regenerate()}>{busy ? 'Đang tái tạo…' : '🎨 Tái tạo phân cảnh'}</button>}
      {VEO_STYLES.includes(style) && <button type="button" aria-pressed={open === 'veo'} className="rounded bg-white/10 px-2 py-1 aria-pressed:bg-violet-600" onClick={() => toggle('veo')}>🎬 Nối dài video</button>}
      <button type="button" aria-pressed={open === 'templates'} className="rounded bg-white/10 px-2 py-1 aria-pressed:bg-violet-600" onClick={() => toggle('templates')}>📁 Mẫu của tôi</button>
      {open === 'chat' && !finance && (
        <ScienceChatDialog
          isOpen
          onClose={() => setOpen(null)}
          projectId={ctx.projectId}
          scene={scene as never}
          aspectRatio={ctx.doc.aspectRatio}
          scienceDomain={str(ctx.doc.base.science_domain) || 'physics'}
          languageCode={str(ctx.doc.base.language_code) || 'vi'}
          onCode={(id, code) => ctx.updateScene(id as number | string, { code })}
        />
      )}
      {open === 'chat' && finance && <FinanceChat ctx={ctx} onClose={() => setOpen(null)} />}
      {open === 'veo' && <VeoExtend ctx={ctx} onClose={() => setOpen(null)} />}
      {open === 'templates' && <Templates ctx={ctx} commit={commit} onClose={() => setOpen(null)} />}
    </div>
  );
}
