'use client';
// Which AI image provider new and regenerated pictures use, among those the
// cloud service has configured.
import { useEffect, useState } from 'react';
import { fennickService } from '@/cloud/service';

export interface ImageProviderPickerProps {
  value: string;
  /** Saves the choice; a rejection keeps the old one and shows its text. */
  onChange: (provider: string) => Promise<void> | void;
  disabled?: boolean;
}

const PROVIDERS: ReadonlyArray<readonly [string, string]> = [['gemini', 'Gemini'], ['openai', 'OpenAI']];

export function ImageProviderPicker({ value, onChange, disabled }: ImageProviderPickerProps) {
  const [enabled, setEnabled] = useState<Record<string, boolean> | null>(null);
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    let live = true;
    fennickService
      .getImageProviders()
      .then((answer) => {
        const list = Array.isArray(answer.providers) ? (answer.providers as { id?: unknown; enabled?: unknown }[]) : [];
        if (live) setEnabled(Object.fromEntries(list.map((p) => [String(p.id), p.enabled === true])));
      })
      .catch(() => {
        if (!live) return;
        setEnabled({});
        setError('Không tải được cấu hình nhà cung cấp ảnh.');
      });
    return () => {
      live = false;
    };
  }, []);
  const choose = async (id: string) => {
    setError('');
    setSaving(true);
    try {
      await onChange(id);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : 'Không thể lưu lựa chọn.');
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="space-y-2 rounded-xl border border-white/10 p-3" data-testid="image-provider-picker">
      <div className="text-xs font-bold text-slate-200">Nhà cung cấp ảnh AI</div>
      <div className="grid grid-cols-2 gap-2">
        {PROVIDERS.map(([id, name]) => {
          const on = enabled?.[id] === true;
          const status = enabled === null ? 'Đang tải…' : on ? 'Đã cấu hình' : 'Chưa cấu hình trên máy chủ';
          return (
            <button key={id} type="button" aria-pressed={value === id} disabled={disabled || saving || !on} onClick={() => void choose(id)}
              className={`rounded-lg border p-2 text-left text-xs disabled:opacity-50 ${value === id ? 'border-orange-400 bg-orange-500/15' : 'border-white/10 bg-white/5'}`}>
              <div className="font-semibold text-white">{name}</div>
              <div className="text-[10px] text-slate-400">{status}</div>
            </button>
          );
        })}
      </div>
      {error && <p role="alert" className="text-[11px] text-rose-400">{error}</p>}
      <p className="text-[10px] text-slate-400">Áp dụng cho ảnh tạo mới và tạo lại. Hình ảnh được thiết kế theo template đã chọn.</p>
    </div>
  );
}

export default ImageProviderPicker;
