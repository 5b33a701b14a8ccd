'use client';

import { useLanguage, type StudioTab } from '../AppProvider';
import { AppShellFrame } from '../AppShellFrame';
import { STUDIO_TABS } from '../StudioTopNav';

/** A tab whose screens are not part of the page yet: its frame only. */
export function TabFramePage({ tab }: { tab: StudioTab }) {
  const { t } = useLanguage();
  const entry = STUDIO_TABS.find((e) => e.id === tab)!;
  const Icon = entry.icon;
  return (
    <div data-tab-page={tab}>
      <AppShellFrame className="min-h-[calc(100vh-4rem)]">
        <div className="flex items-center gap-4">
          <span className="flex h-14 w-14 items-center justify-center rounded-2xl border border-white/15 bg-white/10 text-white shadow-xl shadow-black/20">
            <Icon className="h-7 w-7" />
          </span>
          <div>
            <h1 className="text-4xl font-extrabold tracking-tight text-white drop-shadow-sm sm:text-5xl">
              {t(entry.vi, entry.en)}
            </h1>
            <p className="mt-1.5 text-sm font-medium text-white/60">Fennick AI · All-in-One Studio</p>
          </div>
        </div>
      </AppShellFrame>
    </div>
  );
}
