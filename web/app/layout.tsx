import type { Metadata } from 'next';
import type { ReactNode } from 'react';
import { TessalyAuthProvider } from '@/account/TessalyAuthProvider';
import { AppProvider } from '@/app-frame/AppProvider';
import { ContextMenuGuard } from '@/app-frame/ContextMenuGuard';
import { DropGuard } from '@/app-frame/DropGuard';
import { BOOT_SCRIPT } from '@/i18n/boot-script';
import { StudioToaster } from '@/notifications/StudioToaster';
import './globals.css';

export const metadata: Metadata = {
  title: 'Fennick AI Studio',
  description: 'Fennick AI Studio — Local Hardware MP4 Video Render & Motion Creative Suite',
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="vi" className="dark" suppressHydrationWarning>
      <head>
        {/* the stored theme and language before anything is drawn */}
        <script dangerouslySetInnerHTML={{ __html: BOOT_SCRIPT }} />
      </head>
      <body className="bg-[#FAFAFC] text-slate-900 antialiased dark:bg-[#080B10] dark:text-slate-100">
        <DropGuard>
          <ContextMenuGuard>
            <AppProvider>
              <TessalyAuthProvider>
                {children}
                <StudioToaster />
              </TessalyAuthProvider>
            </AppProvider>
          </ContextMenuGuard>
        </DropGuard>
      </body>
    </html>
  );
}
