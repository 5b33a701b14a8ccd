'use client';
// The style catalogue by groups; what a card does is the caller's.
import { useLanguage } from '@/app-frame/AppProvider';
import { EMPTY_PROJECT_CARD, STYLE_GROUPS } from './catalogue';

export function StyleCatalogue({ onCard, onEmptyProject }: { onCard: (styleId: string) => void; onEmptyProject?: () => void }) {
  const { t, isVietnamese } = useLanguage();
  return (
    <div data-testid="style-catalogue" className="mt-10 space-y-8">
      {onEmptyProject && (
        <button
          type="button"
          data-style-id="custom_empty"
          onClick={onEmptyProject}
          className="w-full rounded-2xl border border-dashed border-violet-400 p-5 text-left hover:bg-violet-50 dark:hover:bg-violet-950/30"
        >
          <div className="font-bold text-slate-900 dark:text-white">{t(EMPTY_PROJECT_CARD.vi, EMPTY_PROJECT_CARD.en)}</div>
          <div className="text-sm text-slate-500 dark:text-slate-400">{t(EMPTY_PROJECT_CARD.subVi, EMPTY_PROJECT_CARD.subEn)}</div>
        </button>
      )}
      {STYLE_GROUPS.map((g) => (
        <section key={g.heading[1]}>
          <h3 className="mb-3 text-lg font-bold text-slate-900 dark:text-white">{t(g.heading[0], g.heading[1])}</h3>
          <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
            {g.cards.map((c) => (
              <button
                key={c.id}
                type="button"
                data-style-id={c.id}
                onClick={() => onCard(c.id)}
                className="relative rounded-2xl border border-slate-200 bg-white p-4 text-left shadow-sm hover:shadow-md dark:border-white/10 dark:bg-white/5"
              >
                {c.hot && <span className="absolute right-3 top-3 rounded bg-red-500 px-1.5 text-[10px] font-bold text-white">HOT</span>}
                <div className="font-semibold text-slate-900 dark:text-white">{(isVietnamese ? c.vi : c.en).join(' ')}</div>
                {c.sub && <div className="mt-1 text-xs text-slate-500 dark:text-slate-400">{t(c.sub[0], c.sub[1])}</div>}
              </button>
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}
