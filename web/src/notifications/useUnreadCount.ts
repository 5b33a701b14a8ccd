'use client';

import { useEffect, useState } from 'react';
import { StudioNotificationStore, type StudioNotification } from './notification-store';

const unreadIn = (list: StudioNotification[]) => list.filter((n) => !n.isRead).length;

/**
 * The unread count, read at start and then taken from each list the store
 * announces: after "Clear all" that list is empty, so the dot goes with the
 * panel's entries (a fresh read would answer the welcome entry again).
 */
export function useUnreadNotificationCount(): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    setCount(StudioNotificationStore.getUnreadCount());
    return StudioNotificationStore.subscribe((list) => setCount(unreadIn(list)));
  }, []);
  return count;
}
