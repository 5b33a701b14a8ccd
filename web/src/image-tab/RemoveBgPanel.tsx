'use client';
// Background removal: on the desktop the local model cuts out, signed in or not.
import { useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useLanguage } from '@/app-frame/AppProvider';
import { ImageApiClient } from '@/cloud/image-client';
import { isDesktopApp } from '@/desktop/shell';
import { LocalModelError } from '@/cloud/local-model';
import { Button } from '@/ui/controls';
import { afterPaint } from '@/ui/paint';
import { Loader2, X } from '@/ui/icons';
import { REMOVE_BG_MAX_BYTES, REMOVE_BG_SIZE_TEXT, TOOL_IMAGE_ACCEPT, withinLimit } from './rules';
import { errorText, panel, useSecondsWhile } from './shared';
import type { ImageResultView } from './shared';

interface RemoveBgPanelProps {
  signedIn: boolean;
  requireSignIn: () => void;
  setResult: (r: ImageResultView | null) => void;
}

export function RemoveBgPanel({ signedIn, requireSignIn, setResult }: RemoveBgPanelProps) {
  const { t } = useLanguage();
  const [file, setFile] = useState<File | null>(null);
  const [running, setRunning] = useState(false);
  const seconds = useSecondsWhile(running);
  const picker = useRef<HTMLInputElement>(null);

  const pick = (files: FileList | null) => {
    const f = files?.[0];
    if (!f) return;
    if (!withinLimit(f, REMOVE_BG_MAX_BYTES)) return void window.alert(t(REMOVE_BG_SIZE_TEXT[0], REMOVE_BG_SIZE_TEXT[1]));
    setFile(f);
  };

  const run = async () => {
    if (!isDesktopApp() && !signedIn) return requireSignIn();
    if (!file) return void window.alert(t('Vui lòng tải ảnh cần xóa nền!', 'Please upload an image!'));
    setRunning(true);
    try {
      const answer = await ImageApiClient.removeBackground({ image: file });
      setResult({ image_url: String(answer.cutout_url ?? ''), prompt_used: 'Remove Background', aspect_ratio: 'original' });
    } catch (e) {
      console.error('RemoveBG error:', e);
      // the button is back on the page before the box holds it
      flushSync(() => setRunning(false));
      const text = e instanceof LocalModelError ? t(e.vi, e.en) : errorText(e, t('Xóa nền thất bại!', 'Failed to remove background'));
      await afterPaint();
      window.alert(text);
    } finally {
      setRunning(false);
    }
  };

  return (
    <section className={panel}>
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="text-lg font-bold">{t('AI Tách Nền Trong Suốt', 'AI Background Remover')}</h2>
          <p className="text-sm text-slate-500">
            {t('⚡ Tách nền trực tiếp trên máy (On-Device u2netp) độ phân giải gốc 100% Alpha PNG', '⚡ 100% On-Device Cutout (u2netp) with native Alpha PNG transparency')}
          </p>
        </div>
        <span className="rounded-full bg-emerald-500/15 px-2.5 py-1 text-xs font-bold text-emerald-600 dark:text-emerald-400">⚡ On-Device</span>
      </div>

      {file ? (
        <div className="mt-4 flex items-center gap-3 rounded-xl bg-slate-50 p-3 dark:bg-white/5">
          <span className="min-w-0 flex-1 truncate text-sm font-semibold">{file.name}</span>
          <button type="button" aria-label={t('Bỏ ảnh', 'Remove image')} onClick={() => setFile(null)}>
            <X className="h-4 w-4" />
          </button>
        </div>
      ) : (
        <button
          type="button"
          onClick={() => picker.current?.click()}
          className="mt-4 flex w-full flex-col items-center rounded-2xl border-2 border-dashed border-slate-300 p-8 text-center dark:border-white/15"
        >
          <span className="text-sm font-bold">{t('Tải Ảnh Cần Xóa Nền', 'Upload Image to Cutout')}</span>
          <span className="text-xs text-slate-500">PNG, JPG, JPEG, WEBP (Tối đa 20MB)</span>
        </button>
      )}
      <input
        ref={picker}
        type="file"
        hidden
        accept={TOOL_IMAGE_ACCEPT}
        data-testid="removebg-picker"
        onChange={(e) => {
          pick(e.target.files);
          e.target.value = '';
        }}
      />

      <Button variant="primary" className="mt-4" disabled={running || !file} onClick={run} data-testid="removebg-run">
        {running ? (
          <>
            <Loader2 className="h-4 w-4 animate-spin" />
            {t('Đang xử lý tách nền...', 'Removing background...')} ({seconds}s)
          </>
        ) : (
          t('Tách Nền Ngay', 'Remove Background')
        )}
      </Button>
    </section>
  );
}
