'use client';

import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState } from 'react';
import type { ReactNode } from 'react';
import {
  LANGUAGE_STORAGE_KEY,
  THEME_STORAGE_KEY,
  initialIsDark,
  initialIsVietnamese,
  languageOf,
  type Language,
  type Translate,
} from '@/i18n/language';
import { installConsoleMirror } from './console-mirror';
import { readStored, writeStored } from './web-storage';

export type StudioTab = 'video' | 'audio' | 'images' | 'library';

export interface AppContextValue {
  activeTab: StudioTab;
  setActiveTab: (tab: StudioTab) => void;
  isVietnamese: boolean;
  setIsVietnamese: (value: boolean) => void;
  toggleLanguage: () => void;
  isDark: boolean;
  setIsDark: (value: boolean) => void;
  toggleTheme: () => void;
  isStudioOpen: boolean;
  setIsStudioOpen: (value: boolean) => void;
  t: Translate;
}

const AppContext = createContext<AppContextValue | null>(null);

// Runs before paint in the browser; on the static pre-render it is a no-op.
const useBrowserLayoutEffect = typeof window === 'undefined' ? useEffect : useLayoutEffect;

function webViewLanguage(): string | null {
  return typeof navigator === 'undefined' ? null : navigator.language;
}

export function AppProvider({ children }: { children: ReactNode }) {
  // The pre-rendered HTML cannot know the stored language or theme, so the
  // frame is drawn only once the browser has read them (no flash of the
  // wrong language); the state itself is read on the first browser render.
  const [mounted, setMounted] = useState(false);
  const [activeTab, setActiveTab] = useState<StudioTab>('video');
  const [isVietnamese, setVietnameseState] = useState(() =>
    initialIsVietnamese(readStored(LANGUAGE_STORAGE_KEY), webViewLanguage()),
  );
  const [isDark, setDarkState] = useState(() => initialIsDark(readStored(THEME_STORAGE_KEY)));
  const [isStudioOpen, setIsStudioOpen] = useState(false);

  useEffect(() => {
    installConsoleMirror();
    setMounted(true);
  }, []);

  useBrowserLayoutEffect(() => {
    const root = document.documentElement;
    root.classList.toggle('dark', isDark);
    root.style.colorScheme = isDark ? 'dark' : 'light';
  }, [isDark]);

  useBrowserLayoutEffect(() => {
    document.documentElement.lang = languageOf(isVietnamese);
  }, [isVietnamese]);

  const setIsVietnamese = useCallback((value: boolean) => {
    setVietnameseState(value);
    writeStored(LANGUAGE_STORAGE_KEY, languageOf(value));
  }, []);

  const toggleLanguage = useCallback(() => {
    setVietnameseState((previous) => {
      writeStored(LANGUAGE_STORAGE_KEY, languageOf(!previous));
      return !previous;
    });
  }, []);

  const setIsDark = useCallback((value: boolean) => {
    setDarkState(value);
    writeStored(THEME_STORAGE_KEY, value ? 'dark' : 'light');
  }, []);

  const toggleTheme = useCallback(() => {
    setDarkState((previous) => {
      writeStored(THEME_STORAGE_KEY, previous ? 'light' : 'dark');
      return !previous;
    });
  }, []);

  const t = useCallback<Translate>((vi, en) => (isVietnamese ? vi : en), [isVietnamese]);

  const value = useMemo<AppContextValue>(
    () => ({
      activeTab,
      setActiveTab,
      isVietnamese,
      setIsVietnamese,
      toggleLanguage,
      isDark,
      setIsDark,
      toggleTheme,
      isStudioOpen,
      setIsStudioOpen,
      t,
    }),
    [activeTab, isVietnamese, setIsVietnamese, toggleLanguage, isDark, setIsDark, toggleTheme, isStudioOpen, t],
  );

  return (
    <AppContext.Provider value={value}>
      {mounted ? (
        children
      ) : (
        <div className={`min-h-screen ${isDark ? 'bg-[#080B10]' : 'bg-[#FAFAFC]'}`} aria-hidden="true" />
      )}
    </AppContext.Provider>
  );
}

export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error('useApp must be used within an AppProvider');
  return value;
}

export interface LanguageValue {
  isVietnamese: boolean;
  setIsVietnamese: (value: boolean) => void;
  toggleLanguage: () => void;
  t: Translate;
  language: Language;
}

export function useLanguage(): LanguageValue {
  const { isVietnamese, setIsVietnamese, toggleLanguage, t } = useApp();
  return { isVietnamese, setIsVietnamese, toggleLanguage, t, language: languageOf(isVietnamese) };
}
