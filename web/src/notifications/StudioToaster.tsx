'use client';

import { Toaster } from 'sonner';
import { useApp } from '@/app-frame/AppProvider';

/** Where the screens' short notices (`toast` of sonner) appear. */
export function StudioToaster() {
  const { isDark } = useApp();
  return <Toaster theme={isDark ? 'dark' : 'light'} position="top-right" richColors closeButton />;
}
