'use client';

import { useEffect, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { Modal } from '@/ui/Modal';
import { Bell, CheckCheck, ExternalLink, Film, Music, Sparkles, Trash2, X, type LucideIcon } from '@/ui/icons';
import { StudioNotificationStore, type StudioNotification } from './notification-store';
import { notificationAge } from './notification-age';

interface NotificationsPanelProps {
  isOpen: boolean;
  onClose: () => void;
}

const TYPE_LOOK: Record<string, { icon: LucideIcon; tint: string }> = {
  export_video: { icon: Film, tint: 'from-sky-500/25 to-indigo-500/25 text-sky-500 dark:text-sky-300' },
  generate_audio: { icon: Music, tint: 'from-emerald-500/25 to-teal-500/25 text-emerald-600 dark:text-emerald-300' },
  system: { icon: Sparkles, tint: 'from-amber-500/25 to-orange-500/25 text-amber-600 dark:text-amber-300' },
};

function lookOf(type: string) {
  return TYPE_LOOK[type] ?? TYPE_LOOK.system!;
}

export function NotificationsPanel({ isOpen, onClose }: NotificationsPanelProps) {
  const { t } = useApp();
  const [list, setList] = useState<StudioNotification[]>([]);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    if (!isOpen) return;
    setList(StudioNotificationStore.getNotifications());
    setNow(Date.now());
    const unsubscribe = StudioNotificationStore.subscribe((next) =>
      setList([...next].sort((a, b) => b.timestamp - a.timestamp)),
    );
    const clock = window.setInterval(() => setNow(Date.now()), 30_000);
    return () => {
      unsubscribe();
      window.clearInterval(clock);
    };
  }, [isOpen]);

  const unread = list.filter((n) => !n.isRead).length;

  return (
    <Modal isOpen={isOpen} onClose={onClose} labelledBy="studio-notifications-title" className="max-w-lg">
      <div className="flex items-center gap-3 border-b border-slate-200 px-5 py-4 dark:border-white/10">
        <div className="flex h-9 w-9 items-center justify-center rounded-xl bg-gradient-to-br from-orange-500 to-fuchsia-600 text-white shadow-lg shadow-orange-500/20">
          <Bell className="h-4 w-4" />
        </div>
        <h2 id="studio-notifications-title" className="text-base font-semibold tracking-tight">
          {t('Thông Báo Studio', 'Studio Notifications')}
        </h2>
        {unread > 0 && (
          <span
            data-testid="notifications-unread-badge"
            className="rounded-full bg-orange-500/15 px-2 py-0.5 text-xs font-semibold text-orange-600 dark:text-orange-300"
          >
            {t(`${unread} mới`, `${unread} new`)}
          </span>
        )}
        <button
          type="button"
          onClick={onClose}
          aria-label={t('Đóng', 'Close')}
          className="ml-auto rounded-lg p-1.5 text-slate-500 transition hover:bg-slate-100 hover:text-slate-900 dark:text-slate-400 dark:hover:bg-white/10 dark:hover:text-white"
        >
          <X className="h-4 w-4" />
        </button>
      </div>

      {list.length > 0 && (
        <div className="flex items-center justify-end gap-1 border-b border-slate-200 px-4 py-2 text-xs dark:border-white/10">
          <button
            type="button"
            onClick={() => StudioNotificationStore.markAllAsRead()}
            className="flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 font-medium text-slate-600 transition hover:bg-slate-100 hover:text-slate-900 dark:text-slate-300 dark:hover:bg-white/10 dark:hover:text-white"
          >
            <CheckCheck className="h-3.5 w-3.5" />
            {t('Đánh dấu đã đọc', 'Mark all read')}
          </button>
          <button
            type="button"
            onClick={() => StudioNotificationStore.clearAll()}
            className="flex items-center gap-1.5 rounded-lg px-2.5 py-1.5 font-medium text-rose-600 transition hover:bg-rose-500/10 dark:text-rose-400"
          >
            <Trash2 className="h-3.5 w-3.5" />
            {t('Xóa tất cả', 'Clear all')}
          </button>
        </div>
      )}

      <ul className="max-h-[60vh] overflow-y-auto p-2" data-testid="notifications-list">
        {list.length === 0 ? (
          <li className="flex flex-col items-center gap-3 px-6 py-14 text-center text-sm text-slate-500 dark:text-slate-400">
            <div className="flex h-12 w-12 items-center justify-center rounded-2xl bg-slate-100 dark:bg-white/5">
              <Bell className="h-5 w-5" />
            </div>
            {t('Không có thông báo nào', 'No notifications yet')}
          </li>
        ) : (
          list.map((entry) => {
            const look = lookOf(entry.type);
            const Icon = look.icon;
            return (
              <li key={entry.id} data-notification-id={entry.id}>
                <div
                  role="button"
                  tabIndex={0}
                  onClick={() => StudioNotificationStore.markAsRead(entry.id)}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter' || event.key === ' ') StudioNotificationStore.markAsRead(entry.id);
                  }}
                  className={`group relative flex cursor-pointer gap-3 rounded-xl px-3 py-3 transition hover:bg-slate-100 dark:hover:bg-white/5 ${
                    entry.isRead ? 'opacity-70' : ''
                  }`}
                >
                  <div
                    className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-gradient-to-br ${look.tint}`}
                  >
                    <Icon className="h-[18px] w-[18px]" />
                  </div>
                  <div className="min-w-0 flex-1">
                    <div className="flex items-start gap-2">
                      <p className="flex-1 text-sm font-semibold leading-snug">{t(entry.titleVi, entry.titleEn)}</p>
                      {!entry.isRead && <span className="mt-1.5 h-2 w-2 shrink-0 rounded-full bg-orange-500" />}
                    </div>
                    <p className="mt-1 text-[13px] leading-relaxed text-slate-600 dark:text-slate-400">
                      {t(entry.messageVi, entry.messageEn)}
                    </p>
                    <div className="mt-2 flex items-center gap-3 text-xs text-slate-500">
                      <span>{notificationAge(entry.timestamp, now, t)}</span>
                      {entry.link && (
                        <a
                          href={entry.link}
                          target="_blank"
                          rel="noopener noreferrer"
                          onClick={(event) => event.stopPropagation()}
                          className="flex items-center gap-1 font-medium text-orange-600 hover:underline dark:text-orange-300"
                        >
                          {t('Xem chi tiết', 'View details')}
                          <ExternalLink className="h-3 w-3" />
                        </a>
                      )}
                    </div>
                  </div>
                  <button
                    type="button"
                    title={t('Xóa', 'Delete')}
                    aria-label={t('Xóa', 'Delete')}
                    onClick={(event) => {
                      event.stopPropagation();
                      StudioNotificationStore.deleteNotification(entry.id);
                    }}
                    className="self-start rounded-lg p-1.5 text-slate-400 opacity-0 transition hover:bg-rose-500/10 hover:text-rose-500 focus:opacity-100 group-hover:opacity-100"
                  >
                    <Trash2 className="h-3.5 w-3.5" />
                  </button>
                </div>
              </li>
            );
          })
        )}
      </ul>
    </Modal>
  );
}
