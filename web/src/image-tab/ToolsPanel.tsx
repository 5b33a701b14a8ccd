'use client';
// The ten single-purpose tools: a grid, then the chosen tool's form.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { ImageApiClient } from '@/cloud/image-client';
import { Button } from '@/ui/controls';
import { Loader2, X } from '@/ui/icons';
import {
  OVERLAY_LIMIT_TEXT,
  STYLE_PRESET_GROUPS,
  TOOL_ASPECTS,
  TOOL_IMAGE_ACCEPT,
  TOOL_IMAGE_MAX_BYTES,
  TOOL_SIZE_TEXT,
  TOOLS,
  fieldActive,
  initialValues,
  styleDescription,
  takeOverlays,
  toolRequest,
  withinLimit,
  type FieldValue,
  type ToolDef,
} from './rules';
import { chip, errorText, input, label, panel, useSecondsWhile } from './shared';
import type { ImageResultView } from './shared';

interface ToolsPanelProps {
  toolId: string | null;
  setToolId: (id: string | null) => void;
  signedIn: boolean;
  requireSignIn: () => void;
  setResult: (r: ImageResultView | null) => void;
}

export function ToolsPanel({ toolId, setToolId, signedIn, requireSignIn, setResult }: ToolsPanelProps) {
  const { t } = useLanguage();
  const tool = TOOLS.find((x) => x.id === toolId);
  if (tool) return <ToolForm key={tool.id} tool={tool} back={() => setToolId(null)} signedIn={signedIn} requireSignIn={requireSignIn} setResult={setResult} />;
  return (
    <section className={panel}>
      <p className={label}>CUSTOM TOOLS</p>
      <p className="text-sm font-semibold">10 AI tools studio</p>
      <div className="mt-3 grid gap-3 sm:grid-cols-2 lg:grid-cols-5">
        {TOOLS.map((x) => (
          <button
            key={x.id}
            type="button"
            onClick={() => setToolId(x.id)}
            className="rounded-xl border border-slate-200 p-3 text-left transition hover:border-orange-400 dark:border-white/10"
          >
            <span className="block text-sm font-bold">{t(x.name[0], x.name[1])}</span>
            <span className="mt-1 block text-xs text-slate-500">{t(x.description[0], x.description[1])}</span>
          </button>
        ))}
      </div>
    </section>
  );
}

/** A chosen picture with its thumbnail. */
function usePreviewUrl(file: Blob | null): string | null {
  const url = useMemo(() => (file ? URL.createObjectURL(file) : null), [file]);
  useEffect(() => () => void (url && URL.revokeObjectURL(url)), [url]);
  return url;
}

function Thumb({ file, onRemove, name }: { file: Blob; onRemove: () => void; name: string }) {
  const url = usePreviewUrl(file);
  const { t } = useLanguage();
  return (
    <div className="relative inline-block">
      {url && <img src={url} alt={name} className="h-20 w-20 rounded-lg object-cover" />}
      <button type="button" aria-label={t('Bỏ ảnh', 'Remove image') + ' ' + name} onClick={onRemove} className="absolute -right-1 -top-1 rounded-full bg-black/70 p-0.5 text-white">
        <X className="h-3 w-3" />
      </button>
    </div>
  );
}

function ImagePick({ text, accept, onPick, testId, multiple = false }: { text: string; accept: string; onPick: (files: File[]) => void; testId: string; multiple?: boolean }) {
  const ref = useRef<HTMLInputElement>(null);
  return (
    <>
      <Button size="sm" onClick={() => ref.current?.click()}>
        {text}
      </Button>
      <input
        ref={ref}
        type="file"
        hidden
        accept={accept}
        multiple={multiple}
        data-testid={testId}
        onChange={(e) => {
          const files = Array.from(e.target.files ?? []);
          e.target.value = '';
          onPick(files);
        }}
      />
    </>
  );
}

function ToolForm({ tool, back, signedIn, requireSignIn, setResult }: { tool: ToolDef; back: () => void } & Omit<ToolsPanelProps, 'toolId' | 'setToolId'>) {
  const { t, isVietnamese } = useLanguage();
  const [values, setValues] = useState<Record<string, FieldValue>>(() => initialValues(tool));
  const [aspect, setAspect] = useState(tool.aspect);
  const [image, setImage] = useState<File | null>(null);
  const [mask, setMask] = useState<File | null>(null);
  const [overlays, setOverlays] = useState<File[]>([]);
  const [running, setRunning] = useState(false);
  const seconds = useSecondsWhile(running);
  const sizeText = t(TOOL_SIZE_TEXT[0], TOOL_SIZE_TEXT[1]);

  const request = toolRequest(tool, values, { image: tool.images === 'base+overlays' ? null : image, base: image, mask, overlays }, aspect);
  const set = (key: string, v: FieldValue) => setValues((old) => ({ ...old, [key]: v }));

  const one = (files: File[], take: (f: File) => void) => {
    const f = files[0];
    if (!f) return;
    if (!withinLimit(f, TOOL_IMAGE_MAX_BYTES)) return void window.alert(sizeText);
    take(f);
  };
  const addOverlays = (files: File[]) => {
    const { taken, alerts } = takeOverlays(overlays.length, files, sizeText);
    for (const a of alerts) window.alert(a === 'limit' ? t(OVERLAY_LIMIT_TEXT[0], OVERLAY_LIMIT_TEXT[1]) : a);
    if (taken.length) setOverlays((old) => [...old, ...taken]);
  };

  const submit = async () => {
    if (!signedIn) return requireSignIn();
    if (!request) return;
    setResult(null);
    setRunning(true);
    try {
      const call = ImageApiClient[tool.operation] as unknown as (p: Record<string, unknown>) => Promise<ImageResultView>;
      const answer = await call(request);
      setResult({ image_url: answer.image_url, prompt_used: answer.prompt_used, aspect_ratio: answer.aspect_ratio });
    } catch (e) {
      console.error('Tool execution error:', e);
      window.alert(errorText(e, t('Tạo ảnh thất bại, vui lòng thử lại', 'Image generation failed')));
    } finally {
      setRunning(false);
    }
  };

  const promptLabel = (key: string, fallback: readonly [string, string]) =>
    tool.id === 'inpainting' && key === 'prompt' ? (values.action === 'remove' ? t('Nội dung cần xóa', 'What to remove') : t('Nội dung thêm / thay', 'What to add / replace')) : t(fallback[0], fallback[1]);

  return (
    <section className={panel} data-testid={'tool-' + tool.id}>
      <Button size="sm" variant="ghost" onClick={back}>
        {t('Quay Lại Danh Sách Tools', 'Back to 10 Tools')}
      </Button>
      <p className={label + ' mt-3'}>{tool.type === 'editing' ? 'EDITING TOOL' : 'GENERATION TOOL'}</p>
      <h2 className="text-lg font-bold">{t(tool.name[0], tool.name[1])}</h2>
      <p className="text-sm text-slate-500">{t(tool.description[0], tool.description[1])}</p>

      <div className="mt-4 space-y-4">
        {tool.images !== 'none' && (
          <div className="space-y-2">
            <p className={label}>{tool.images === 'base+overlays' ? t('Ảnh nền', 'Base image') : t('Ảnh gốc', 'Source image')}</p>
            {image ? <Thumb file={image} name={image.name} onRemove={() => setImage(null)} /> : <ImagePick text={t('Chọn ảnh', 'Choose image')} accept={TOOL_IMAGE_ACCEPT} testId="tool-image" onPick={(f) => one(f, setImage)} />}
            {tool.images === 'image+mask' && (
              <>
                <p className={label}>{t('Mặt nạ PNG (trắng = vùng sửa)', 'PNG mask (white = area to edit)')}</p>
                {mask ? <Thumb file={mask} name={mask.name} onRemove={() => setMask(null)} /> : <ImagePick text={t('Chọn mặt nạ', 'Choose mask')} accept="image/png" testId="tool-mask" onPick={(f) => one(f, setMask)} />}
              </>
            )}
            {tool.images === 'base+overlays' && (
              <>
                <p className={label}>{t('Ảnh overlay', 'Overlay images')} ({overlays.length}/5)</p>
                <div className="flex flex-wrap gap-2" data-testid="overlays">
                  {overlays.map((o, i) => (
                    <Thumb key={i + o.name} file={o} name={o.name} onRemove={() => setOverlays((old) => old.filter((_, k) => k !== i))} />
                  ))}
                </div>
                <ImagePick text={t('Thêm overlay', 'Add overlays')} accept={TOOL_IMAGE_ACCEPT} testId="tool-overlays" multiple onPick={addOverlays} />
              </>
            )}
          </div>
        )}

        {tool.fields.map((f) => {
          if (!fieldActive(tool, f.key, values)) return null;
          const v = values[f.key];
          const name = promptLabel(f.key, f.label);
          switch (f.kind) {
            case 'text':
              return (
                <label key={f.key} className="block">
                  <span className={label}>{name}</span>
                  {f.long ? (
                    <textarea aria-label={name} value={String(v)} maxLength={f.max} rows={3} onChange={(e) => set(f.key, e.target.value)} className={input + ' mt-1'} />
                  ) : (
                    <input aria-label={name} value={String(v)} maxLength={f.max} onChange={(e) => set(f.key, e.target.value)} className={input + ' mt-1'} />
                  )}
                  {f.key === 'target_style' && (
                    <StylePresets current={String(v)} pick={(p) => set(f.key, p)} description={styleDescription(String(v), !isVietnamese)} />
                  )}
                </label>
              );
            case 'choice':
              return (
                <div key={f.key}>
                  <span className={label}>{name}</span>
                  <div className="mt-1 flex flex-wrap gap-1.5" role="group" aria-label={name}>
                    {f.optional && (
                      <button type="button" className={chip(v === '')} aria-pressed={v === ''} onClick={() => set(f.key, '')}>
                        {t('Không', 'None')}
                      </button>
                    )}
                    {f.options.map((o) => (
                      <button key={o} type="button" className={chip(v === o)} aria-pressed={v === o} onClick={() => set(f.key, o)}>
                        {o}
                      </button>
                    ))}
                  </div>
                </div>
              );
            case 'check':
              return (
                <label key={f.key} className="flex items-center gap-2 text-sm">
                  <input type="checkbox" checked={v === true} onChange={(e) => set(f.key, e.target.checked)} />
                  {name}
                </label>
              );
            case 'count':
            case 'percent':
              return (
                <label key={f.key} className="block">
                  <span className={label}>
                    {name}: {String(v)}
                    {f.kind === 'percent' ? ' %' : ''}
                  </span>
                  <input aria-label={name} type="range" min={f.min} max={f.max} value={Number(v)} onChange={(e) => set(f.key, Number(e.target.value))} className="mt-1 w-full" />
                  {f.kind === 'count' && (
                    <div className="mt-1 flex gap-1.5">
                      {[1, 2, 3, 4].map((n) => (
                        <button key={n} type="button" className={chip(v === n)} onClick={() => set(f.key, n)}>
                          {n}
                        </button>
                      ))}
                    </div>
                  )}
                </label>
              );
          }
        })}

        <div>
          <span className={label}>{t('Tỉ lệ', 'Aspect ratio')}</span>
          <div className="mt-1 flex flex-wrap gap-1.5">
            {TOOL_ASPECTS.map((a) => (
              <button key={a} type="button" className={chip(a === aspect)} aria-pressed={a === aspect} onClick={() => setAspect(a)}>
                {a}
              </button>
            ))}
          </div>
        </div>

        <Button variant="primary" disabled={!request || running} onClick={submit} data-testid="tool-submit">
          {running ? (
            <>
              <Loader2 className="h-4 w-4 animate-spin" /> {seconds}s
            </>
          ) : (
            t('Tạo Ảnh', 'Generate')
          )}
        </Button>
      </div>
    </section>
  );
}

function StylePresets({ current, pick, description }: { current: string; pick: (name: string) => void; description: string }) {
  return (
    <div className="mt-2">
      <p className="text-xs font-semibold text-slate-500">✨ 19 Style Presets (Tap to select)</p>
      {STYLE_PRESET_GROUPS.map((g) => (
        <div key={g.group} className="mt-1">
          <p className="text-[11px] font-bold text-slate-400">{g.group}</p>
          <div className="flex flex-wrap gap-1">
            {g.presets.map((p) => (
              <button key={p.name} type="button" className={chip(p.name === current)} onClick={() => pick(p.name)}>
                {p.name}
              </button>
            ))}
          </div>
        </div>
      ))}
      {description && <p className="mt-1 text-xs text-slate-500" data-testid="style-description">{description}</p>}
    </div>
  );
}
