'use client';
// The account and settings panel that slides in from the right.
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { useApp } from '@/app-frame/AppProvider';
import { serviceSettings } from '@/cloud/settings';
import { DeleteAccountModal } from './DeleteAccountModal';
import { isNativeMobile } from './environment';
import { ReportAiContentModal } from './ReportAiContentModal';
import { SignInModal } from './SignInModal';
import { useTessalyAuth } from './TessalyAuthProvider';

interface ProfileSidePanelProps {
  isOpen: boolean;
  onClose: () => void;
  onOpenIntroVideo?: () => void;
}

const row =
  'flex w-full items-center justify-between rounded-xl px-3 py-2.5 text-left text-sm font-medium text-slate-700 transition hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-white/5';
const heading = 'px-3 pb-1 pt-4 text-[11px] font-bold uppercase tracking-wider text-slate-400';

export function ProfileSidePanel({ isOpen, onClose, onOpenIntroVideo }: ProfileSidePanelProps) {
  const { t, isDark, toggleTheme, isVietnamese, toggleLanguage } = useApp();
  const { user, signOut, deleteAccount } = useTessalyAuth();
  const [signInOpen, setSignInOpen] = useState(false);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [reportOpen, setReportOpen] = useState(false);
  const s = serviceSettings();
  const target = isNativeMobile() ? '_system' : '_blank';
  const initial = (user?.displayName?.trim().charAt(0) || user?.email?.trim().charAt(0) || 'U').toUpperCase();

  const panel = isOpen && typeof document !== 'undefined' && (
    <div className="fixed inset-0 z-[90]" data-testid="profile-panel">
      <div className="absolute inset-0 bg-black/40 backdrop-blur-[2px]" onMouseDown={onClose} />
      <aside className="absolute right-0 top-0 flex h-full w-[88vw] max-w-[340px] flex-col overflow-y-auto bg-white shadow-2xl dark:bg-[#0E131B]">
        <header className="flex items-center gap-3 border-b border-slate-200 p-4 dark:border-white/10">
          <img src="/assets/mascot-logo.png" alt="" className="h-9 w-9 rounded-xl" />
          <div className="flex-1">
            <div className="font-extrabold">Fennick</div>
            <div className="text-xs text-slate-500">{t('Tài khoản & Cài đặt', 'Account & Settings')}</div>
          </div>
          <button type="button" onClick={onClose} aria-label={t('Đóng', 'Close')} className="h-8 w-8 rounded-full hover:bg-slate-100 dark:hover:bg-white/10">
            ✕
          </button>
        </header>
        <div className="flex-1 p-3">
          {user ? (
            <div className="flex items-center gap-3 rounded-2xl bg-slate-100 p-3 dark:bg-white/5">
              {user.photoURL ? (
                <img src={user.photoURL} alt="" className="h-11 w-11 rounded-full object-cover" />
              ) : (
                <span className="flex h-11 w-11 items-center justify-center rounded-full bg-gradient-to-br from-orange-500 to-fuchsia-600 font-bold text-white">{initial}</span>
              )}
              <div className="min-w-0">
                <div className="truncate font-semibold">{user.displayName || t('Người dùng', 'User')}</div>
                <div className="truncate text-xs text-slate-500">{user.email}</div>
              </div>
            </div>
          ) : (
            <div className="rounded-2xl bg-slate-100 p-4 text-center dark:bg-white/5">
              <p className="text-sm font-semibold">{t('Chưa đăng nhập', 'Not signed in')}</p>
              <button
                type="button"
                onClick={() => setSignInOpen(true)}
                className="mt-3 w-full rounded-xl bg-gradient-to-r from-orange-500 to-fuchsia-600 px-4 py-2 text-sm font-semibold text-white"
              >
                {t('Đăng Nhập Ngay', 'Sign In Now')}
              </button>
            </div>
          )}

          <div className={heading}>{t('Cài đặt giao diện', 'Display Settings')}</div>
          <button type="button" className={row} onClick={toggleTheme}>
            {t('Giao diện', 'Theme')} <span className="text-xs text-slate-500">{isDark ? 'Dark' : 'Light'}</span>
          </button>
          <button type="button" className={row} onClick={toggleLanguage}>
            {t('Ngôn ngữ', 'Language')} <span className="text-xs text-slate-500">{isVietnamese ? 'Tiếng Việt' : 'English'}</span>
          </button>
          {onOpenIntroVideo && (
            <button
              type="button"
              className={row}
              onClick={() => {
                onClose();
                onOpenIntroVideo();
              }}
            >
              {t('Xem Video Giới Thiệu (Intro)', 'Watch Intro Video (60s)')}
            </button>
          )}

          <div className={heading}>{t('Pháp lý & Hỗ trợ', 'Legal & Support')}</div>
          <a className={row} href={s.websiteUrl.replace(/\/+$/, '') + '/privacy/fennick'} target={target} rel="noopener noreferrer">
            {t('Chính sách quyền riêng tư', 'Privacy Policy')}
          </a>
          <a className={row} href={s.eulaUrl} target={target} rel="noopener noreferrer">
            {t('Điều khoản sử dụng (EULA)', 'Terms of Use (EULA)')}
          </a>
          <button type="button" className={row} onClick={() => setReportOpen(true)}>
            {t('Báo cáo nội dung AI vi phạm', 'Report AI Content')}
          </button>

          {user && (
            <>
              <div className={heading}>{t('Tài khoản', 'Account')}</div>
              <button
                type="button"
                className={row}
                onClick={async () => {
                  await signOut();
                  onClose();
                }}
              >
                {t('Đăng xuất', 'Sign Out')}
              </button>
              <button type="button" className={row + ' text-red-600 dark:text-red-400'} onClick={() => setDeleteOpen(true)}>
                {t('Xóa tài khoản vĩnh viễn', 'Delete Account Permanently')}
              </button>
            </>
          )}
        </div>
        <footer className="border-t border-slate-200 p-4 text-center text-[11px] text-slate-400 dark:border-white/10">Fennick Studio v1.0.0 (Build 2026)</footer>
      </aside>
    </div>
  );

  return (
    <>
      {panel && createPortal(panel, document.body)}
      <SignInModal isOpen={signInOpen} onClose={() => setSignInOpen(false)} />
      <ReportAiContentModal isOpen={reportOpen} onClose={() => setReportOpen(false)} userEmail={user?.email ?? ''} />
      <DeleteAccountModal
        isOpen={deleteOpen}
        userEmail={user?.email}
        onClose={() => setDeleteOpen(false)}
        onConfirmDelete={async () => {
          await deleteAccount();
          setDeleteOpen(false);
          onClose();
        }}
      />
    </>
  );
}
