'use client';

import { useState } from 'react';
import type { CSSProperties, ReactNode } from 'react';
import { NotificationsPanel } from '@/notifications/NotificationsPanel';
import { useUnreadNotificationCount } from '@/notifications/useUnreadCount';
import { Bell, User } from '@/ui/icons';
import { useLanguage } from './AppProvider';
import { useAmbientMotion } from './ambient-motion';
import { accountAction, useFrameHooks } from './frame-hooks';

interface AppShellFrameProps {
  children?: ReactNode;
  className?: string;
}

// No backdrop blur over the moving orbs: it would be blurred afresh every frame.
const heroButton =
  'relative flex h-10 w-10 items-center justify-center rounded-full border border-white/15 bg-[#1a2350]/70 text-white/90 ' +
  'transition hover:bg-white/20 hover:text-white disabled:cursor-not-allowed disabled:opacity-50';

function Orb({ className, colours }: { className: string; colours: [string, string] }) {
  return (
    <div className={`fennick-orb opacity-60 ${className}`}>
      <span style={{ '--orb-colour': colours[0] } as CSSProperties} />
      <span style={{ '--orb-colour': colours[1] } as CSSProperties} />
    </div>
  );
}

/** The hero of the home views: animated orbs on deep blue, the caller's content at its foot. */
export function AppShellFrame({ children, className = '' }: AppShellFrameProps) {
  const { t } = useLanguage();
  const { account } = useFrameHooks();
  const unread = useUnreadNotificationCount();
  const [notificationsOpen, setNotificationsOpen] = useState(false);
  const onAccount = accountAction(account);
  const moving = useAmbientMotion();

  return (
    <section
      data-testid="app-shell-frame"
      className={`relative isolate flex min-h-[380px] flex-col overflow-hidden bg-gradient-to-br from-[#070B1F] via-[#0D1638] to-[#0A1230] ${className}`}
    >
      <div
        className="pointer-events-none absolute inset-0 -z-10"
        aria-hidden="true"
        data-testid="hero-orbs"
        data-motion={moving ? 'on' : 'paused'}
      >
        <Orb className="fennick-orb-1 -left-[12%] -top-[40%] h-[640px] w-[640px]" colours={['#7c3aed', '#2563eb']} />
        <Orb className="fennick-orb-2 right-[2%] -top-[25%] h-[560px] w-[560px]" colours={['#f97316', '#e11d48']} />
        <Orb className="fennick-orb-3 left-[30%] top-[25%] h-[520px] w-[520px]" colours={['#9333ea', '#db2777']} />
        <div className="absolute inset-0 bg-[radial-gradient(ellipse_at_top,rgba(255,255,255,0.06),transparent_60%)]" />
        <div className="absolute inset-x-0 bottom-0 h-24 bg-gradient-to-b from-transparent to-[#FAFAFC] dark:to-[#080B10]" />
      </div>

      <div className="flex justify-end gap-2 px-6 pt-5 sm:px-10">
        <button
          type="button"
          className={heroButton}
          title={t('Thông báo Fennick', 'Fennick Notifications')}
          aria-label={t('Thông báo Fennick', 'Fennick Notifications')}
          onClick={() => setNotificationsOpen(true)}
        >
          <Bell className="h-[18px] w-[18px]" />
          {unread > 0 && (
            <span
              data-testid="hero-notifications-dot"
              className="absolute right-2 top-2 h-2 w-2 rounded-full bg-orange-400 ring-2 ring-[#0D1638]"
            />
          )}
        </button>
        <button
          type="button"
          className={heroButton}
          title={t('Tài khoản & Cài đặt', 'Account & Settings')}
          aria-label={t('Tài khoản & Cài đặt', 'Account & Settings')}
          onClick={onAccount}
          disabled={!onAccount}
        >
          {account?.user?.photoURL ? (
            <img src={account.user.photoURL} alt="" className="h-full w-full rounded-full object-cover" />
          ) : (
            <User className="h-[18px] w-[18px]" />
          )}
        </button>
      </div>

      <div className="mt-auto px-6 pb-24 pt-16 sm:px-10">{children}</div>

      <NotificationsPanel isOpen={notificationsOpen} onClose={() => setNotificationsOpen(false)} />
    </section>
  );
}
