// The studio's notification list, kept in the web view's storage so it
// survives reloads. Every change is announced as a window event, which is
// how open panels and unread badges follow it.

import { dispatchPageEvent, onPageEvent, type StudioNotification } from '@/events/page-events';

export type { StudioNotification, StudioNotificationType } from '@/events/page-events';

export type NewStudioNotification = Omit<StudioNotification, 'id' | 'timestamp' | 'isRead'>;

export const NOTIFICATIONS_STORAGE_KEY = 'fennick_notifications_v1';
export const NOTIFICATIONS_UPDATED_EVENT = 'fennick:notifications-updated';
export const MAX_NOTIFICATIONS = 50;

const HOUR_MS = 3_600_000;
const pageLoadedAt = Date.now();

function defaultNotifications(): StudioNotification[] {
  return [
    {
      id: 'welcome_studio',
      type: 'system',
      titleVi: '🎁 Chào mừng đến với Fennick AI Studio!',
      titleEn: '🎁 Welcome to Fennick AI Studio!',
      messageVi:
        'Tài khoản của bạn đã sẵn sàng trải nghiệm tạo video hoạt họa AI, chuyển động đa phong cách & giọng đọc 48kHz.',
      messageEn: 'Your account is ready to create AI animated videos, multi-style motion & 48kHz studio voices.',
      timestamp: pageLoadedAt - HOUR_MS,
      isRead: false,
    },
  ];
}

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

function randomBase36(length: number): string {
  const bytes = new Uint8Array(length);
  crypto.getRandomValues(bytes);
  let out = '';
  for (const b of bytes) out += BASE36[b % 36];
  return out;
}

function newNotificationId(now: number): string {
  return `notif_${now}_${randomBase36(5)}`;
}

function storage(): Storage | null {
  if (typeof window === 'undefined') return null;
  return window.localStorage;
}

function readList(): StudioNotification[] {
  let text: string | null;
  try {
    const local = storage();
    if (!local) return defaultNotifications();
    text = local.getItem(NOTIFICATIONS_STORAGE_KEY);
  } catch {
    return defaultNotifications();
  }
  if (text === null) {
    const list = defaultNotifications();
    writeList(list);
    return list;
  }
  try {
    const parsed: unknown = JSON.parse(text);
    if (Array.isArray(parsed) && parsed.length > 0) return parsed as StudioNotification[];
  } catch {
    // unreadable text: fall through to the default list
  }
  return defaultNotifications();
}

function writeList(list: StudioNotification[]): void {
  try {
    const local = storage();
    if (!local) throw new Error('localStorage is not available');
    local.setItem(NOTIFICATIONS_STORAGE_KEY, JSON.stringify(list));
  } catch (error) {
    console.warn('Could not save notifications to localStorage:', error);
    return;
  }
  dispatchPageEvent('fennick:notifications-updated', list);
}

function newestFirst(list: StudioNotification[]): StudioNotification[] {
  return [...list].sort((a, b) => b.timestamp - a.timestamp);
}

export const StudioNotificationStore = {
  getNotifications(): StudioNotification[] {
    return newestFirst(readList());
  },

  getUnreadCount(): number {
    return readList().filter((n) => !n.isRead).length;
  },

  addNotification(entry: NewStudioNotification): StudioNotification {
    const now = Date.now();
    const stored: StudioNotification = { ...entry, id: newNotificationId(now), timestamp: now, isRead: false };
    writeList([stored, ...readList()].slice(0, MAX_NOTIFICATIONS));
    return stored;
  },

  markAsRead(id: string): void {
    writeList(readList().map((n) => (n.id === id ? { ...n, isRead: true } : n)));
  },

  markAllAsRead(): void {
    writeList(readList().map((n) => ({ ...n, isRead: true })));
  },

  deleteNotification(id: string): void {
    writeList(readList().filter((n) => n.id !== id));
  },

  clearAll(): void {
    writeList([]);
  },

  /** Calls back with each new list; answers the function that ends the subscription. */
  subscribe(callback: (list: StudioNotification[]) => void): () => void {
    return onPageEvent('fennick:notifications-updated', (detail) => callback(Array.isArray(detail) ? detail : []));
  },
};
