'use client';
// The template gallery: categories, a language filter and search over the
// built-in records merged with the cloud's; a chosen card goes back to the
// caller. It warms the demo videos while it is mounted.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { fennickService } from '@/cloud/service';
import { Modal } from '@/ui/Modal';
import { Check, X } from '@/ui/icons';
import {
  BuiltInTemplates, TemplateCategories, TemplateLanguageFilters, TemplateVideoCache, blankProjectStyle, categoryFor, filterCards, mergeTemplates, toGalleryCard,
  type GalleryCard, type TemplateCategory, type TemplateRecord,
} from './catalog';

export interface TemplateBrowserProps {
  isOpen: boolean;
  onClose: () => void;
  /** The chosen card's record. */
  onSelectTemplate: (template: TemplateRecord) => void;
  /** A category id or a style id to open on. */
  initialCategory?: string;
  /** Starts a blank project of a style (the chosen category's first style). */
  onCreateBlankProject?: (style: string) => void;
}

export interface TemplateCardProps {
  item: GalleryCard;
  index: number;
  /** The card's record (a card made without one is handed over itself). */
  onSelect: (template: TemplateRecord) => void;
  isVietnamese: boolean;
}

export function TemplateCard({ item, index, onSelect, isVietnamese }: TemplateCardProps) {
  const [state, setState] = useState<'loading' | 'ready' | 'failed'>('loading');
  const title = (isVietnamese ? item.titleVi : item.titleEn) || item.titleEn || item.title;
  const author = (
    <span className="flex items-center gap-1.5 text-xs text-zinc-400">
      <span aria-hidden>{item.avatar}</span>
      {item.author}
    </span>
  );
  return (
    <button
      type="button"
      data-template-card={item.id}
      onClick={() => onSelect(item.rawTemplate ?? (item as unknown as TemplateRecord))}
      className="group flex w-full flex-col gap-2 text-left focus:outline-none focus-visible:ring-2 focus-visible:ring-violet-400 rounded-2xl"
    >
      {state === 'failed' ? (
        <div className={`flex w-full flex-col items-center justify-center gap-2 rounded-2xl bg-zinc-800 p-4 text-center ${item.aspectClass}`} data-text-card="">
          <span className="text-3xl" aria-hidden>{item.avatar}</span>
          <span className="font-semibold text-white">{title}</span>
          <span className="text-xs text-zinc-400">Fennick</span>
        </div>
      ) : (
        <div className={`relative w-full overflow-hidden rounded-2xl bg-zinc-900 ${item.aspectClass}`}>
          <img
            src={item.coverUrl}
            alt={title}
            loading={index < 6 ? 'eager' : 'lazy'}
            decoding="async"
            onLoad={() => setState('ready')}
            onError={() => setState('failed')}
            className={`h-full w-full object-cover transition-transform group-hover:scale-105 ${state === 'ready' ? '' : 'opacity-0'}`}
          />
          {state === 'loading' && (
            <div className="absolute inset-0 flex flex-col items-center justify-center gap-1 text-zinc-500">
              <span className="text-2xl" aria-hidden>🎬</span>
              <span className="text-xs">Loading...</span>
            </div>
          )}
          {item.badge && (
            <span className="absolute left-2 top-2 rounded-full bg-black/60 px-2 py-0.5 text-[10px] font-bold text-amber-300">
              <span aria-hidden>💎 </span>
              {item.badge}
            </span>
          )}
          <span className="absolute bottom-2 left-2 rounded-full bg-black/60 px-2 py-0.5 text-[10px] text-white">🔥 {item.usageCount}</span>
          <span className="absolute bottom-2 right-2 rounded-full bg-black/60 px-2 py-0.5 text-[10px] text-white">{item.duration}</span>
        </div>
      )}
      <span className="line-clamp-2 text-sm font-semibold text-white">{title}</span>
      {author}
    </button>
  );
}

const preloaded = new Set<string>();

/** Starts the cover downloads early, once per address. */
function preloadCovers(cards: readonly GalleryCard[]) {
  for (const c of cards) {
    if (!c.coverUrl || preloaded.has(c.coverUrl)) continue;
    preloaded.add(c.coverUrl);
    const img = new Image();
    img.decoding = 'async';
    img.src = c.coverUrl;
  }
}

export function TemplateBrowser({ isOpen, onClose, onSelectTemplate, initialCategory, onCreateBlankProject }: TemplateBrowserProps) {
  const { t, isVietnamese } = useLanguage();
  const [categories, setCategories] = useState<TemplateCategory[]>(() => [...TemplateCategories]);
  const [chosen, setChosen] = useState(initialCategory || 'all');
  const [language, setLanguage] = useState('all');
  const [languagesOpen, setLanguagesOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [cards, setCards] = useState<GalleryCard[]>(() => BuiltInTemplates.map(toGalleryCard));
  const categoriesRef = useRef(categories);
  useEffect(() => {
    categoriesRef.current = categories;
  }, [categories]);

  // once per mount, open or not; a late answer after unmount is dropped
  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const answer = (await fennickService.getTemplates()) as { success?: unknown; templates?: unknown };
        if (!live || answer?.success !== true || !Array.isArray(answer.templates) || answer.templates.length === 0) return;
        const cloud = answer.templates.filter((r): r is TemplateRecord => !!r && typeof r === 'object');
        const merged = mergeTemplates(cloud, categoriesRef.current);
        const made = merged.records.map(toGalleryCard);
        setCategories(merged.categories);
        setCards(made);
        preloadCovers(made);
        void TemplateVideoCache.precacheTemplateVideos(merged.records, 2500);
      } catch {
        /* the built-in records stay */
      }
    })();
    return () => {
      live = false;
      TemplateVideoCache.cancelTemplatePrecache();
    };
  }, []);

  useEffect(() => {
    if (isOpen && initialCategory) setChosen(categoryFor(categoriesRef.current, initialCategory));
  }, [isOpen, initialCategory]);

  const category = categories.find((c) => c.id === chosen);
  const shown = useMemo(() => filterCards(cards, { search, language, category }), [cards, search, language, category]);
  const filter = TemplateLanguageFilters.find((l) => l.code === language) ?? TemplateLanguageFilters[0]!;
  const name = (c: TemplateCategory) => (isVietnamese ? c.nameVi : c.nameEn);

  if (!isOpen) return null;

  const card = (c: GalleryCard, i: number) => <TemplateCard key={c.id + ':' + i} item={c} index={i} onSelect={onSelectTemplate} isVietnamese={isVietnamese} />;

  return (
    <Modal isOpen onClose={onClose} fullScreen labelledBy="template-browser-title" className="flex h-full w-full flex-col bg-zinc-950 text-white">
      <header className="flex items-center gap-3 border-b border-white/10 px-4 py-3">
        <button type="button" onClick={() => onClose()} aria-label={t('Quay lại', 'Back')} className="rounded-full p-2 text-xl hover:bg-white/10">
          ←
        </button>
        <h2 id="template-browser-title" className="sr-only">
          {t('Thư viện mẫu', 'Template gallery')}
        </h2>
        <div className="relative flex-1">
          <input
            type="search"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder={t('Tìm kiếm mẫu...', 'Search templates...')}
            aria-label={t('Tìm kiếm mẫu...', 'Search templates...')}
            className="w-full rounded-full bg-zinc-800 px-4 py-2 pr-10 text-sm outline-none focus:ring-2 focus:ring-violet-500"
          />
          {search && (
            <button type="button" onClick={() => setSearch('')} aria-label={t('Xóa tìm kiếm', 'Clear search')} className="absolute right-2 top-1/2 -translate-y-1/2 rounded-full p-1 hover:bg-white/10">
              <X className="h-4 w-4" />
            </button>
          )}
        </div>
      </header>

      <nav className="flex gap-2 overflow-x-auto px-4 py-3" aria-label={t('Danh mục', 'Categories')}>
        {categories.map((c) => (
          <button
            key={c.id}
            type="button"
            data-category={c.id}
            aria-pressed={c.id === chosen}
            onClick={() => setChosen(c.id)}
            className={`shrink-0 rounded-full px-3 py-1.5 text-sm ${c.id === chosen ? 'bg-violet-600 text-white' : 'bg-zinc-800 text-zinc-300 hover:bg-zinc-700'}`}
          >
            <span aria-hidden>{c.icon} </span>
            {name(c)}
          </button>
        ))}
      </nav>

      <div className="flex-1 overflow-y-auto px-4 pb-8">
        {category && category.id !== 'all' && onCreateBlankProject && (
          <button
            type="button"
            onClick={() => onCreateBlankProject(blankProjectStyle(category))}
            className="mb-4 flex w-full items-center justify-between rounded-2xl bg-gradient-to-r from-violet-600 to-fuchsia-600 px-4 py-3 text-left font-semibold"
          >
            <span>{t('Tự tạo video mới với phong cách ', 'Create new video with style ') + name(category)}</span>
            <span>{t('Bắt đầu →', 'Start →')}</span>
          </button>
        )}
        <div className="grid grid-cols-2 gap-3">
          <div className="flex flex-col gap-4" data-column="left">
            {shown.map((c, i) => (i % 2 === 0 ? card(c, i) : null))}
          </div>
          <div className="flex flex-col gap-4" data-column="right">
            <div className="rounded-2xl bg-zinc-900 p-3">
              <div className="flex items-center justify-between">
                <span className="font-semibold">{t('Ngôn ngữ', 'Language')}</span>
                <span className="rounded-full bg-violet-600/30 px-2 py-0.5 text-[10px] text-violet-200">12 Voice</span>
              </div>
              <button
                type="button"
                aria-expanded={languagesOpen}
                aria-label={t('Chọn ngôn ngữ', 'Choose language')}
                onClick={() => setLanguagesOpen((o) => !o)}
                className="mt-2 flex w-full items-center gap-2 rounded-xl bg-zinc-800 px-3 py-2 text-left"
              >
                <span aria-hidden>{filter.flag}</span>
                <span className="flex flex-col">
                  <span className="text-sm">{isVietnamese ? filter.nameVi : filter.nameEn}</span>
                  <span className="text-[10px] text-zinc-400">{isVietnamese ? filter.subVi : filter.subEn}</span>
                </span>
              </button>
              {languagesOpen && (
                <ul role="listbox" aria-label={t('Ngôn ngữ', 'Language')} className="mt-2 max-h-64 overflow-y-auto rounded-xl bg-zinc-800">
                  {TemplateLanguageFilters.map((l) => (
                    <li
                      key={l.code}
                      role="option"
                      aria-selected={l.code === language}
                      tabIndex={0}
                      onClick={() => {
                        setLanguage(l.code);
                        setLanguagesOpen(false);
                      }}
                      onKeyDown={(e) => {
                        if (e.key !== 'Enter' && e.key !== ' ') return;
                        e.preventDefault();
                        setLanguage(l.code);
                        setLanguagesOpen(false);
                      }}
                      className="flex cursor-pointer items-center gap-2 px-3 py-2 text-sm hover:bg-zinc-700"
                    >
                      <span aria-hidden>{l.flag}</span>
                      <span className="flex-1">
                        {isVietnamese ? l.nameVi : l.nameEn}
                        <span className="block text-[10px] text-zinc-400">{isVietnamese ? l.subVi : l.subEn}</span>
                      </span>
                      {l.code === language && <Check className="h-4 w-4 text-violet-300" />}
                    </li>
                  ))}
                </ul>
              )}
            </div>
            {shown.map((c, i) => (i % 2 === 1 ? card(c, i) : null))}
          </div>
        </div>
        {shown.length === 0 && (
          <div className="mt-10 text-center" role="status">
            <p className="font-semibold">{t('Không tìm thấy mẫu phù hợp', 'No matching templates found')}</p>
            <p className="text-sm text-zinc-400">{t('Thử tìm kiếm với từ khóa hoặc danh mục khác', 'Try searching with another keyword or category')}</p>
          </div>
        )}
      </div>
    </Modal>
  );
}

export default TemplateBrowser;
