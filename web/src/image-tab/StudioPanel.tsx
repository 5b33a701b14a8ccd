'use client';
// The session studio: prompt, extras, references, the session's history,
// the preview and the stock-image inspiration.
import { useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { ImageApiClient } from '@/cloud/image-client';
import { serviceSettings } from '@/cloud/settings';
import { saveMediaFileAs } from '@/desktop/save-media';
import { Modal } from '@/ui/Modal';
import { Button } from '@/ui/controls';
import { Loader2, Maximize2, Trash2, X } from '@/ui/icons';
import { latestGate } from '@/cloud/latest-gate';
import { INSPIRATION_CATEGORIES, STUDIO_ASPECTS, readStockAnswer, stockSearchUrl, type StockHit } from './rules';
import { chip, errorText, input, label, panel, useSecondsWhile } from './shared';
import type { ImageResultView } from './shared';

export interface SessionEntry {
  session_id: string;
  title: string;
  images_count: number;
  preview_url: string | null;
  created_at?: string;
  updated_at?: string;
}

export interface SessionImage {
  file_url: string;
  role?: string;
  prompt?: string;
}

export interface SessionRecord {
  session_id: string;
  title: string;
  images?: SessionImage[];
  created_at?: string;
  updated_at?: string;
}

interface Extra {
  file: File;
  url: string;
}

interface StudioPanelProps {
  signedIn: boolean;
  requireSignIn: () => void;
  sessions: SessionEntry[];
  setSessions: Dispatch<SetStateAction<SessionEntry[]>>;
  current: SessionRecord | null;
  setCurrent: (s: SessionRecord | null) => void;
  preview: string | null;
  setPreview: (url: string | null) => void;
  setResult: (r: ImageResultView | null) => void;
  openViewer: (r: ImageResultView) => void;
}

/** The session's last picture, the one the preview shows. */
export const lastUrl = (s: SessionRecord | null) => {
  const images = s?.images ?? [];
  return images.length ? images[images.length - 1]!.file_url || null : null;
};

export function StudioPanel(props: StudioPanelProps) {
  const { signedIn, requireSignIn, sessions, setSessions, current, setCurrent, preview, setPreview, setResult, openViewer } = props;
  const { t } = useLanguage();
  const [prompt, setPrompt] = useState('');
  const [aspect, setAspect] = useState<string>('16:9');
  const [extras, setExtras] = useState<Extra[]>([]);
  const [role, setRole] = useState<'character' | 'object'>('character');
  const [generating, setGenerating] = useState(false);
  const [listOpen, setListOpen] = useState(false);
  const seconds = useSecondsWhile(generating);
  const extrasPicker = useRef<HTMLInputElement>(null);
  const refPicker = useRef<HTMLInputElement>(null);

  // object URLs still held when the tab goes
  const extrasRef = useRef(extras);
  useEffect(() => {
    extrasRef.current = extras;
  }, [extras]);
  useEffect(() => () => extrasRef.current.forEach((e) => URL.revokeObjectURL(e.url)), []);

  const addExtras = (files: File[]) => setExtras((old) => [...old, ...files.map((file) => ({ file, url: URL.createObjectURL(file) }))]);
  const removeExtra = (i: number) =>
    setExtras((old) => {
      URL.revokeObjectURL(old[i]!.url);
      return old.filter((_, k) => k !== i);
    });

  const newSession = async (): Promise<SessionRecord> => {
    const s = (await ImageApiClient.createSession(t('Session mới', 'New Session'))) as unknown as SessionRecord;
    setSessions((list) => [
      { session_id: s.session_id, title: s.title, images_count: 0, preview_url: null, created_at: s.created_at, updated_at: s.updated_at },
      ...list,
    ]);
    setCurrent(s);
    return s;
  };

  const create = async () => {
    if (!signedIn) return requireSignIn();
    const text = prompt.trim();
    if (!text) return void window.alert(t('Vui lòng nhập mô tả ảnh!', 'Please enter an image prompt!'));
    setGenerating(true);
    try {
      const session = current ?? (await newSession());
      const answer = await ImageApiClient.generateInSession(session.session_id, {
        prompt: text,
        aspect_ratio: aspect,
        ...(extras.length ? { extra_images: extras.map((e) => e.file), extra_role: 'object' } : {}),
      });
      const url = String(answer.file_url || answer.image_url || '');
      setPreview(url);
      setResult({ image_url: url, prompt_used: text, aspect_ratio: aspect });
      extras.forEach((e) => URL.revokeObjectURL(e.url));
      setExtras([]);
      setCurrent((await ImageApiClient.getSession(session.session_id)) as unknown as SessionRecord);
    } catch (e) {
      console.error('Studio generate error:', e);
      window.alert(errorText(e, t('Tạo ảnh thất bại, vui lòng thử lại', 'Image generation failed')));
    } finally {
      setGenerating(false);
    }
  };

  const createNew = async () => {
    try {
      await newSession();
      setPreview(null);
      setResult(null);
    } catch (e) {
      window.alert(errorText(e, t('Không thể tạo session mới', 'Failed to create session')));
    }
  };

  const choose = async (id: string) => {
    try {
      const s = (await ImageApiClient.getSession(id)) as unknown as SessionRecord;
      setCurrent(s);
      setListOpen(false);
      setPreview(lastUrl(s));
    } catch {
      /* nothing changes */
    }
  };

  const uploadRefs = async (files: File[]) => {
    if (!signedIn || !files.length) return;
    try {
      const session = current ?? (await newSession());
      setCurrent((await ImageApiClient.uploadSessionReferences(session.session_id, files, role)) as unknown as SessionRecord);
    } catch (e) {
      window.alert(errorText(e, t('Không thể upload ảnh tham chiếu', 'Failed to upload reference')));
    }
  };

  const deleteImage = async (position: number) => {
    if (!current) return;
    try {
      await ImageApiClient.deleteSessionImage(current.session_id, String(position));
      const s = (await ImageApiClient.getSession(current.session_id)) as unknown as SessionRecord;
      setCurrent(s);
      setPreview(lastUrl(s));
    } catch (e) {
      window.alert(errorText(e, t('Không thể xóa ảnh', 'Failed to delete image')));
    }
  };

  const deleteSession = async () => {
    if (!current) return;
    if (!window.confirm(t('Bạn có chắc chắn muốn xóa session này?', 'Are you sure you want to delete this session?'))) return;
    try {
      await ImageApiClient.deleteSession(current.session_id);
      const gone = current.session_id;
      setSessions((list) => list.filter((s) => s.session_id !== gone));
      setCurrent(null);
      setPreview(null);
    } catch (e) {
      window.alert(errorText(e, t('Không thể xóa session', 'Failed to delete session')));
    }
  };

  const images = current?.images ?? [];
  const badge = (r?: string) => (r === 'character' ? 'Character' : r === 'object' ? 'Object' : 'Generated');
  const picked = (e: React.ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(e.target.files ?? []);
    e.target.value = '';
    return files;
  };

  return (
    <div className="grid gap-4 lg:grid-cols-[1fr_360px]">
      <div className="space-y-4">
        <section className={panel}>
          <p className={label}>DESIGN PROMPT</p>
          <textarea
            aria-label="DESIGN PROMPT"
            value={prompt}
            onChange={(e) => setPrompt(e.target.value)}
            placeholder="Enter your ideas or upload images to get started."
            rows={4}
            className={input + ' mt-2'}
          />
          <div className="mt-3 flex flex-wrap items-center gap-2">
            <Button size="sm" onClick={() => extrasPicker.current?.click()}>
              Extra ({extras.length})
            </Button>
            <select aria-label={t('Tỉ lệ khung hình', 'Aspect ratio')} value={aspect} onChange={(e) => setAspect(e.target.value)} className={input + ' w-auto'}>
              {STUDIO_ASPECTS.map((a) => (
                <option key={a}>{a}</option>
              ))}
            </select>
            <Button variant="primary" disabled={generating || !prompt.trim()} onClick={create} data-testid="studio-create">
              {generating ? (
                <>
                  <Loader2 className="h-4 w-4 animate-spin" /> {seconds}s
                </>
              ) : (
                t('Tạo Ảnh', 'Create')
              )}
            </Button>
          </div>
          <p className="mt-2 text-xs text-slate-500 dark:text-slate-400" data-testid="studio-status">
            Session: {current?.title || 'None'} • History: {images.length} images
          </p>
          <input ref={extrasPicker} type="file" accept="image/*" multiple hidden onChange={(e) => addExtras(picked(e))} data-testid="extras-picker" />
        </section>

        {preview && (
          <section className={panel}>
            <div className="flex items-center justify-between">
              <p className={label}>{t('Ảnh xem trước', 'Studio Preview')}</p>
              <div className="flex gap-2">
                <Button size="sm" onClick={() => void saveMediaFileAs(preview, 'fennick_studio_' + Date.now() + '.png')}>
                  {t('Tải về', 'Download')}
                </Button>
                <Button size="sm" aria-label={t('Phóng to', 'Expand')} icon={Maximize2} onClick={() => openViewer({ image_url: preview, prompt_used: prompt || 'Studio Image', aspect_ratio: aspect })} />
              </div>
            </div>
            <button type="button" className="mt-2 block w-full" onClick={() => openViewer({ image_url: preview, prompt_used: prompt || 'Studio Image', aspect_ratio: aspect })}>
              <img src={preview} alt={t('Ảnh xem trước', 'Studio Preview')} data-testid="studio-preview" className="mx-auto max-h-96 rounded-xl object-contain" />
            </button>
          </section>
        )}

        <Inspiration addExtra={(f) => addExtras([f])} />
      </div>

      <div className="space-y-4">
        <section className={panel}>
          <div className="flex items-center justify-between">
            <div>
              <p className={label}>SESSION</p>
              <p className="text-sm font-semibold">{t('Lịch sử nhất quán', 'Consistent History')}</p>
            </div>
            {signedIn && (
              <Button size="sm" onClick={createNew}>
                {t('Mới', 'New')}
              </Button>
            )}
          </div>
          {sessions.length > 0 && (
            <div className="relative mt-3">
              <button type="button" className={input + ' text-left'} onClick={() => setListOpen((o) => !o)} aria-expanded={listOpen}>
                {current?.title || t('Chọn session...', 'Select session...')}
              </button>
              {listOpen && (
                <ul role="listbox" className="absolute z-10 mt-1 max-h-60 w-full overflow-auto rounded-xl border border-slate-200 bg-white shadow-lg dark:border-white/10 dark:bg-slate-900">
                  {sessions.map((s) => (
                    <li key={s.session_id} role="option" aria-selected={s.session_id === current?.session_id}>
                      <button type="button" className="flex w-full justify-between px-3 py-2 text-left text-sm hover:bg-slate-100 dark:hover:bg-white/10" onClick={() => choose(s.session_id)}>
                        <span>{s.title}</span>
                        <span className="text-xs text-slate-400">{s.images_count} imgs</span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}

          <p className={label + ' mt-4'}>{t('UPLOAD THAM CHIẾU', 'UPLOAD REFERENCES')}</p>
          <div className="mt-2 flex gap-2">
            {(['character', 'object'] as const).map((r) => (
              <Button
                key={r}
                size="sm"
                onClick={() => {
                  setRole(r);
                  refPicker.current?.click();
                }}
              >
                {r === 'character' ? t('👤 Nhân vật', 'Character') : t('📦 Đối tượng', 'Object')}
              </Button>
            ))}
          </div>
          <input ref={refPicker} type="file" accept="image/*" multiple hidden onChange={(e) => void uploadRefs(picked(e))} data-testid="reference-picker" />

          <div className="mt-4 space-y-2" data-testid="session-images">
            {images.length === 0 ? (
              <div className="text-center text-sm text-slate-500">
                <p className="font-semibold">{t('Chưa có session', 'No session yet')}</p>
                <p>{t('Tạo session mới để bắt đầu chuỗi ảnh nhất quán.', 'Create a new session to start a consistent image series.')}</p>
              </div>
            ) : (
              images.map((img, i) => (
                <div key={i} className="flex items-center gap-2 rounded-xl bg-slate-50 p-2 dark:bg-white/5">
                  <button type="button" onClick={() => setPreview(img.file_url)} className="flex min-w-0 flex-1 items-center gap-2 text-left">
                    <img src={img.file_url} alt="" className="h-10 w-10 rounded object-cover" />
                    <span className="rounded bg-slate-200 px-1.5 text-[10px] font-bold dark:bg-white/10">{badge(img.role)}</span>
                    <span className="truncate text-xs">{img.prompt || 'Reference image'}</span>
                  </button>
                  <button type="button" aria-label={t('Xóa ảnh', 'Delete image') + ' ' + (i + 1)} onClick={() => deleteImage(i)} className="text-rose-500">
                    <Trash2 className="h-4 w-4" />
                  </button>
                </div>
              ))
            )}
          </div>
          {current && (
            <Button size="sm" variant="danger" className="mt-3" onClick={deleteSession}>
              {t('Xóa session', 'Delete session')}
            </Button>
          )}
        </section>

        <section className={panel}>
          <p className={label}>EXTRA IMAGES</p>
          <p className="text-xs text-slate-500">{t('Chỉ dùng 1 lần — không lưu vào session', 'One-time only — not saved to session')}</p>
          <Button size="sm" className="mt-2" onClick={() => extrasPicker.current?.click()}>
            {t('Thêm ảnh', 'Add images')}
          </Button>
          {extras.length === 0 ? (
            <p className="mt-2 text-xs text-slate-500">{t('Thêm ảnh cho lần generate hiện tại.', 'Add images for this current generation.')}</p>
          ) : (
            <div className="mt-2 flex flex-wrap gap-2" data-testid="extras">
              {extras.map((x, i) => (
                <div key={x.url} className="relative">
                  <img src={x.url} alt={x.file.name} className="h-16 w-16 rounded-lg object-cover" />
                  <button type="button" aria-label={t('Bỏ ảnh', 'Remove image')} onClick={() => removeExtra(i)} className="absolute -right-1 -top-1 rounded-full bg-black/70 p-0.5 text-white">
                    <X className="h-3 w-3" />
                  </button>
                </div>
              ))}
            </div>
          )}
        </section>
      </div>
    </div>
  );
}

function Inspiration({ addExtra }: { addExtra: (file: File) => void }) {
  const { t, isVietnamese } = useLanguage();
  const { stockImageUrl, stockImageKey } = serviceSettings();
  const [category, setCategory] = useState(INSPIRATION_CATEGORIES[0]!.id);
  const [search, setSearch] = useState('');
  const [hits, setHits] = useState<StockHit[]>([]);
  const [page, setPage] = useState(1);
  const [hasMore, setHasMore] = useState(true);
  const [viewing, setViewing] = useState<StockHit | null>(null);
  const gate = useRef(latestGate());
  const lang = isVietnamese ? 'vi' : 'en';

  // Only the newest search may write the hits: a slow answer of an older query is dropped.
  const run = async (query: string, p: number, append: boolean) => {
    if (!stockImageKey) return;
    const ticket = gate.current.begin();
    try {
      const r = await fetch(stockSearchUrl(stockImageUrl, stockImageKey, query, lang, p));
      if (!r.ok) throw new Error('Pixabay status ' + r.status);
      const { hits: got, hasMore: more } = readStockAnswer(await r.json());
      if (!gate.current.isLatest(ticket)) return;
      setHits((old) => (append ? [...old, ...got] : got));
      setPage(p);
      setHasMore(more);
    } catch (e) {
      console.warn('Stock image search failed:', e instanceof Error ? e.message : e);
    }
  };

  const pickCategory = (id: string) => {
    setCategory(id);
    setHits([]);
    setSearch('');
    setPage(1);
    setHasMore(true);
    void run(INSPIRATION_CATEGORIES.find((c) => c.id === id)!.query, 1, false);
  };

  useEffect(() => {
    pickCategory(INSPIRATION_CATEGORIES[0]!.id);
    const g = gate.current;
    return () => g.drop();
    // entering the studio searches the first chip once
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const use = async (hit: StockHit) => {
    try {
      const r = await fetch(hit.webformatURL);
      if (!r.ok) throw new Error('HTTP ' + r.status);
      const blob = await r.blob();
      addExtra(new File([blob], 'pixabay-' + hit.id + '.jpg', { type: blob.type || 'image/jpeg' }));
      window.alert(t('Đã thêm ảnh vào danh sách Extra!', 'Added image to Extra list!'));
    } catch {
      window.alert(t('Không thể tải ảnh này trực tiếp.', 'Cannot fetch this image.'));
    }
  };

  if (!stockImageKey) return null;
  const query = search.trim() || INSPIRATION_CATEGORIES.find((c) => c.id === category)!.query;
  return (
    <section className={panel} data-testid="inspiration">
      <p className={label}>INSPIRATION</p>
      <p className="text-sm font-semibold">{t('Tìm ảnh cảm hứng', 'Browse inspiration')}</p>
      <input
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && search.trim()) {
            setHits([]);
            void run(search.trim(), 1, false);
          }
        }}
        placeholder={t('Tìm kiếm thêm...', 'Search more...')}
        className={input + ' mt-2'}
      />
      <div className="mt-2 flex flex-wrap gap-1.5">
        {INSPIRATION_CATEGORIES.map((c) => (
          <button key={c.id} type="button" className={chip(c.id === category)} aria-pressed={c.id === category} onClick={() => pickCategory(c.id)}>
            {isVietnamese ? c.label[0] : c.label[1]}
          </button>
        ))}
      </div>
      <div className="mt-3 grid grid-cols-3 gap-2 sm:grid-cols-4" data-testid="stock-hits">
        {hits.map((h, i) => (
          <div key={h.id + '-' + i} className="group relative overflow-hidden rounded-lg">
            <img src={h.previewURL} alt={h.tags} loading="lazy" className="aspect-square w-full object-cover" />
            <div className="absolute inset-x-0 bottom-0 flex gap-1 bg-black/60 p-1 opacity-0 transition group-hover:opacity-100 group-focus-within:opacity-100">
              <button type="button" className="flex-1 text-[11px] font-bold text-white" onClick={() => setViewing(h)}>
                {t('Xem', 'View')}
              </button>
              <button type="button" className="flex-1 text-[11px] font-bold text-white" onClick={() => void use(h)}>
                {t('Dùng', 'Use')}
              </button>
            </div>
          </div>
        ))}
      </div>
      {hasMore && hits.length > 0 && (
        <Button size="sm" className="mt-3" onClick={() => void run(query, page + 1, true)}>
          {t('Tải thêm 20 ảnh', 'Load 20 more')}
        </Button>
      )}
      <Modal isOpen={!!viewing} onClose={() => setViewing(null)} className="max-w-2xl rounded-2xl bg-white p-4 dark:bg-slate-900">
        {viewing && (
          <div>
            <img src={viewing.webformatURL} alt={viewing.tags} className="max-h-[70vh] w-full object-contain" />
            <p className="mt-2 text-xs text-slate-500">{viewing.tags}</p>
            <Button
              variant="primary"
              size="sm"
              className="mt-2"
              onClick={() => {
                void use(viewing);
                setViewing(null);
              }}
            >
              {t('Dùng làm ref', 'Use as ref')}
            </Button>
          </div>
        )}
      </Modal>
    </section>
  );
}
