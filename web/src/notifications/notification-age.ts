import type { Translate } from '@/i18n/language';

const MINUTE = 60_000;

/** How long ago a notification arrived, in whole minutes, hours or days. */
export function notificationAge(timestamp: number, now: number, t: Translate): string {
  const age = Math.max(0, now - timestamp);
  const minutes = Math.floor(age / MINUTE);
  if (minutes < 1) return t('Vừa xong', 'Just now');
  if (minutes < 60) return t(`${minutes} phút trước`, `${minutes}m ago`);
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return t(`${hours} giờ trước`, `${hours}h ago`);
  const days = Math.floor(hours / 24);
  return t(`${days} ngày trước`, `${days}d ago`);
}
