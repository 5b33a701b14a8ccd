'use client';

import { useEffect, useState } from 'react';
import { useLanguage } from '@/app-frame/AppProvider';
import { Button, IconButton } from '@/ui/controls';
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
  const { t } = useLanguage();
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
        <IconButton onClick={onClose} label={t('Đóng', 'Close')} icon={X} size="sm" className="ml-auto" />
      </div>

      {list.length > 0 && (
        <div className="flex items-center justify-end gap-1 border-b border-slate-200 px-4 py-2 text-xs dark:border-white/10">
          <Button variant="ghost" size="sm" icon={CheckCheck} onClick={() => StudioNotificationStore.markAllAsRead()}>
            {t('Đánh dấu đã đọc', 'Mark all read')}
          </Button>
          <Button variant="danger" size="sm" icon={Trash2} onClick={() => StudioNotificationStore.clearAll()}>
            {t('Xóa tất cả', 'Clear all')}
          </Button>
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
                  className={`group relative flex gap-1 rounded-xl transition hover:bg-slate-100 dark:hover:bg-white/5 ${
                    entry.isRead ? 'opacity-70' : ''
                  }`}
                >
                  <button
                    type="button"
                    onClick={() => StudioNotificationStore.markAsRead(entry.id)}
                    className="flex min-w-0 flex-1 gap-3 rounded-xl px-3 py-3 text-left"
                  >
                    <span
                      className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-gradient-to-br ${look.tint}`}
                    >
                      <Icon className="h-[18px] w-[18px]" />
                    </span>
                    <span className="block min-w-0 flex-1">
                      <span className="flex items-start gap-2">
                        <span className="flex-1 text-sm font-semibold leading-snug">{t(entry.titleVi, entry.titleEn)}</span>
                        {!entry.isRead && <span className="mt-1.5 h-2 w-2 shrink-0 rounded-full bg-orange-500" />}
                      </span>
                      <span className="mt-1 block text-[13px] leading-relaxed text-slate-600 dark:text-slate-400">
                        {t(entry.messageVi, entry.messageEn)}
                      </span>
                      <span className="mt-2 block text-xs text-slate-500">{notificationAge(entry.timestamp, now, t)}</span>
                    </span>
                  </button>
                  <div className="flex flex-col items-end justify-between py-2 pr-2">
                    <IconButton
                      onClick={() => StudioNotificationStore.deleteNotification(entry.id)}
                      label={t('Xóa', 'Delete')}
                      icon={Trash2}
                      variant="danger"
                      size="sm"
                      className="opacity-0 focus:opacity-100 group-hover:opacity-100"
                    />
                    {entry.link && (
                      <a
                        href={entry.link}
                        target="_blank"
                        rel="noopener noreferrer"
                        onClick={() => StudioNotificationStore.markAsRead(entry.id)}
                        className="flex items-center gap-1 text-xs font-medium text-orange-600 hover:underline dark:text-orange-300"
                      >
                        {t('Xem chi tiết', 'View details')}
                        <ExternalLink className="h-3 w-3" />
                      </a>
                    )}
                  </div>
                </div>
              </li>
            );
          })
        )}
      </ul>
    </Modal>
  );
}
