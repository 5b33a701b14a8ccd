'use client';

import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState } from 'react';
import type { ReactNode } from 'react';
import { LANGUAGE_PENDING_ATTRIBUTE, PRERENDER_LANGUAGE } from '@/i18n/boot-script';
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

export interface LanguageValue {
  isVietnamese: boolean;
  setIsVietnamese: (value: boolean) => void;
  toggleLanguage: () => void;
  t: Translate;
  language: Language;
}

export interface AppContextValue extends Omit<LanguageValue, 'language'> {
  activeTab: StudioTab;
  setActiveTab: (tab: StudioTab) => void;
  isDark: boolean;
  setIsDark: (value: boolean) => void;
  toggleTheme: () => void;
  isStudioOpen: boolean;
  setIsStudioOpen: (value: boolean) => void;
}

const AppContext = createContext<AppContextValue | null>(null);
// Texts read only this one: it changes with the language alone, so a tab
// switch or a theme change does not redraw every translated text.
const LanguageContext = createContext<LanguageValue | null>(null);

// Runs before paint in the browser; on the static pre-render it is a no-op.
const useBrowserLayoutEffect = typeof window === 'undefined' ? useEffect : useLayoutEffect;

function webViewLanguage(): string | null {
  return typeof navigator === 'undefined' ? null : navigator.language;
}

export function AppProvider({ children }: { children: ReactNode }) {
  // The first render matches the pre-rendered page (Vietnamese, dark); the
  // stored choices are read before the hydrated page is painted. The head's
  // boot script has already applied the theme and hidden texts in the wrong
  // language, so nothing flashes.
  const [activeTab, setActiveTab] = useState<StudioTab>('video');
  const [isVietnamese, setVietnameseState] = useState(PRERENDER_LANGUAGE === 'vi');
  const [isDark, setDarkState] = useState(true);
  const [isStudioOpen, setIsStudioOpen] = useState(false);
  const [ready, setReady] = useState(false);

  useBrowserLayoutEffect(() => {
    setVietnameseState(initialIsVietnamese(readStored(LANGUAGE_STORAGE_KEY), webViewLanguage()));
    setDarkState(initialIsDark(readStored(THEME_STORAGE_KEY)));
    setReady(true);
    // tests and the start-up benchmark wait for this mark
    document.documentElement.setAttribute('data-hydrated', '');
  }, []);

  useEffect(() => {
    installConsoleMirror();
  }, []);

  useBrowserLayoutEffect(() => {
    if (!ready) return;
    const root = document.documentElement;
    root.classList.toggle('dark', isDark);
    root.style.colorScheme = isDark ? 'dark' : 'light';
  }, [isDark, ready]);

  useBrowserLayoutEffect(() => {
    if (!ready) return;
    document.documentElement.lang = languageOf(isVietnamese);
    document.documentElement.removeAttribute(LANGUAGE_PENDING_ATTRIBUTE);
  }, [isVietnamese, ready]);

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

  const language = useMemo<LanguageValue>(
    () => ({ isVietnamese, setIsVietnamese, toggleLanguage, t, language: languageOf(isVietnamese) }),
    [isVietnamese, setIsVietnamese, toggleLanguage, t],
  );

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
    <LanguageContext.Provider value={language}>
      <AppContext.Provider value={value}>{children}</AppContext.Provider>
    </LanguageContext.Provider>
  );
}

export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error('useApp must be used within an AppProvider');
  return value;
}

/** The language and `t` alone; screens that only translate read this. */
export function useLanguage(): LanguageValue {
  const value = useContext(LanguageContext);
  if (!value) throw new Error('useApp must be used within an AppProvider');
  return value;
}
