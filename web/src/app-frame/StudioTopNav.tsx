'use client';

import { useState } from 'react';
import { useUnreadNotificationCount } from '@/notifications/useUnreadCount';
import { ToggleHint } from '@/ui/controls';
import { AudioLines, Bell, Clapperboard, ImageIcon, Library, Moon, Plug, Sun, User, type LucideIcon } from '@/ui/icons';
import { useApp, type StudioTab } from './AppProvider';
import type { FrameAccount, FrameAccountUser } from './frame-hooks';
import { dispatchPageEvent } from '@/events/page-events';

interface StudioTopNavProps {
  account?: FrameAccount;
  onOpenNotifications: () => void;
  /** Opens the agent connection modal; the button is disabled without it. */
  onOpenAgentConnect?: () => void;
}

interface TabEntry {
  id: StudioTab;
  vi: string;
  en: string;
  icon: LucideIcon;
}

export const STUDIO_TABS: readonly TabEntry[] = [
  { id: 'video', vi: 'AI Video', en: 'AI Video', icon: Clapperboard },
  { id: 'audio', vi: 'AI Audio', en: 'AI Audio', icon: AudioLines },
  { id: 'images', vi: 'AI Images', en: 'AI Images', icon: ImageIcon },
  { id: 'library', vi: 'Thư viện', en: 'Library', icon: Library },
];

const LOGO = '/logo.png';
const LOGO_FALLBACK = '/assets/mascot-logo.png';

// Down to the window's minimum width (1024 px) every label stays on one
// line: below 1280 px the bar tightens its spacing instead of wrapping.
const iconButton =
  'relative flex h-9 w-9 items-center justify-center rounded-xl text-slate-600 transition hover:bg-slate-900/5 ' +
  'hover:text-slate-900 dark:text-slate-300 dark:hover:bg-white/10 dark:hover:text-white';

function accountLabel(user: FrameAccountUser, fallback: string): string {
  if (user.displayName) return user.displayName;
  if (user.email) return user.email.split('@')[0] || fallback;
  return fallback;
}

function AccountAvatar({ user }: { user: FrameAccountUser }) {
  if (user.photoURL) {
    return <img src={user.photoURL} alt="" className="h-7 w-7 rounded-full object-cover" />;
  }
  const initial = user.displayName?.trim().charAt(0).toUpperCase();
  return (
    <span className="flex h-7 w-7 items-center justify-center rounded-full bg-gradient-to-br from-orange-500 to-fuchsia-600 text-xs font-bold text-white">
      {initial || <User className="h-3.5 w-3.5" />}
    </span>
  );
}

export function StudioTopNav({ account, onOpenNotifications, onOpenAgentConnect }: StudioTopNavProps) {
  const { activeTab, setActiveTab, isVietnamese, toggleLanguage, isDark, toggleTheme, t } = useApp();
  const unread = useUnreadNotificationCount();
  const [logo, setLogo] = useState(LOGO);

  const selectTab = (tab: StudioTab) => {
    setActiveTab(tab);
    if (tab === 'video') dispatchPageEvent('fennick:go-home', undefined);
  };

  const user = account?.user ?? null;
  const themeHint = isDark ? t('Chuyển sang Sáng', 'Switch to Light') : t('Chuyển sang Tối', 'Switch to Dark');
  const languageHint = t('Switch to English', 'Chuyển sang Tiếng Việt');

  return (
    <header
      data-testid="studio-top-nav"
      className="sticky top-0 z-40 bg-white/80 shadow-[inset_0_-1px_0_rgba(15,23,42,0.08)] backdrop-blur-xl dark:bg-[#080B10]/80 dark:shadow-[inset_0_-1px_0_rgba(255,255,255,0.07)]"
    >
      <div className="mx-auto flex h-16 max-w-[1600px] items-center gap-3 px-4 xl:gap-4 xl:px-6">
        <button
          type="button"
          onClick={() => setActiveTab('video')}
          className="flex shrink-0 items-center gap-3 rounded-xl pr-2 text-left"
        >
          <img
            src={logo}
            alt="Fennick"
            width={36}
            height={36}
            className="h-9 w-9 rounded-xl shadow-md shadow-orange-500/20"
            onError={() => setLogo((current) => (current === LOGO ? LOGO_FALLBACK : current))}
          />
          <span className="hidden flex-col whitespace-nowrap leading-none sm:flex">
            <span className="flex items-center gap-1.5">
              <span className="text-[17px] font-extrabold tracking-tight text-slate-900 dark:text-white">Fennick</span>
              <span className="rounded-md bg-gradient-to-r from-orange-500 to-fuchsia-600 px-1.5 py-0.5 text-[10px] font-bold leading-none text-white">
                AI
              </span>
            </span>
            <span className="mt-1 text-[11px] font-medium text-slate-500 dark:text-slate-400">All-in-One Studio</span>
          </span>
        </button>

        <nav className="mx-auto flex shrink-0 items-center gap-1 rounded-2xl border border-slate-200 bg-slate-100/80 p-1 dark:border-white/[0.07] dark:bg-white/[0.04]">
          {STUDIO_TABS.map((tab) => {
            const Icon = tab.icon;
            const active = tab.id === activeTab;
            return (
              <button
                key={tab.id}
                type="button"
                data-tab={tab.id}
                aria-current={active ? 'page' : undefined}
                onClick={() => selectTab(tab.id)}
                className={`flex items-center gap-1.5 whitespace-nowrap rounded-xl px-2.5 py-2 text-sm font-semibold transition xl:gap-2 xl:px-3.5 ${
                  active
                    ? 'bg-white text-slate-900 shadow-sm dark:bg-white/10 dark:text-white'
                    : 'text-slate-500 hover:text-slate-900 dark:text-slate-400 dark:hover:text-white'
                }`}
              >
                <Icon className={`h-4 w-4 ${active ? 'text-orange-500 dark:text-orange-400' : ''}`} />
                <span className="hidden md:inline">{t(tab.vi, tab.en)}</span>
              </button>
            );
          })}
        </nav>

        <div className="flex shrink-0 items-center gap-1">
          <button
            type="button"
            onClick={onOpenAgentConnect}
            disabled={!onOpenAgentConnect}
            title={t('Kết nối Claude / ChatGPT (0 Token)', 'Connect Claude / ChatGPT (0 Token)')}
            className="mr-1 flex h-9 items-center gap-1.5 whitespace-nowrap rounded-xl border border-emerald-500/30 bg-emerald-500/10 px-2.5 text-xs xl:px-3 font-bold tracking-wide text-emerald-700 transition hover:bg-emerald-500/20 disabled:cursor-not-allowed disabled:opacity-60 dark:text-emerald-300"
          >
            <Plug className="h-3.5 w-3.5" />
            MCP
          </button>
          <button
            type="button"
            onClick={toggleTheme}
            data-testid="theme-toggle"
            aria-label={themeHint}
            className={`group ${iconButton}`}
          >
            {isDark ? <Sun className="h-[18px] w-[18px]" /> : <Moon className="h-[18px] w-[18px]" />}
            <ToggleHint text={themeHint} />
          </button>
          <button
            type="button"
            onClick={toggleLanguage}
            data-testid="language-toggle"
            aria-label={languageHint}
            className="group relative flex h-9 items-center gap-1.5 whitespace-nowrap rounded-xl px-2.5 text-xs font-bold text-slate-700 transition hover:bg-slate-900/5 dark:text-slate-200 dark:hover:bg-white/10"
          >
            <span className="text-base leading-none">{isVietnamese ? '🇻🇳' : '🇬🇧'}</span>
            {isVietnamese ? 'VI' : 'EN'}
            <ToggleHint text={languageHint} />
          </button>
          <button
            type="button"
            onClick={onOpenNotifications}
            data-testid="notifications-bell"
            title={t('Thông báo', 'Notifications')}
            className={iconButton}
          >
            <Bell className="h-[18px] w-[18px]" />
            {unread > 0 && (
              <span
                data-testid="notifications-dot"
                className="absolute right-2 top-2 h-2 w-2 rounded-full bg-orange-500 ring-2 ring-white dark:ring-[#080B10]"
              />
            )}
          </button>
          <span className="mx-1.5 h-6 w-px bg-slate-200 dark:bg-white/10" aria-hidden="true" />
          {user ? (
            <button
              type="button"
              onClick={account?.openProfile}
              disabled={!account?.openProfile}
              className="flex h-9 max-w-[200px] items-center gap-2 rounded-xl py-1 pl-1 pr-3 text-sm font-semibold text-slate-700 transition hover:bg-slate-900/5 disabled:cursor-not-allowed dark:text-slate-200 dark:hover:bg-white/10"
            >
              <AccountAvatar user={user} />
              <span className="truncate">{accountLabel(user, t('Tài khoản', 'Account'))}</span>
            </button>
          ) : (
            <button
              type="button"
              onClick={account?.openSignIn}
              disabled={!account?.openSignIn}
              className="flex h-9 items-center gap-2 whitespace-nowrap rounded-xl bg-gradient-to-r from-orange-500 to-fuchsia-600 px-3 text-sm xl:px-4 font-semibold text-white shadow-md shadow-orange-500/25 transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-70"
            >
              <User className="h-4 w-4" />
              {t('Đăng Nhập', 'Sign In')}
            </button>
          )}
        </div>
      </div>
    </header>
  );
}
