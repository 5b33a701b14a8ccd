'use client';

import { useEffect, useState } from 'react';
import { StudioNotificationStore } from './notification-store';

/** The unread count, read at start and after every change of the store. */
export function useUnreadNotificationCount(): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    setCount(StudioNotificationStore.getUnreadCount());
    return StudioNotificationStore.subscribe(() => setCount(StudioNotificationStore.getUnreadCount()));
  }, []);
  return count;
}
