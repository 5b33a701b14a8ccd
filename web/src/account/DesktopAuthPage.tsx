'use client';
// The end of the desktop Google sign-in: the native side navigates here with
// the tokens in the fragment; they leave the address before anything else.
import { useEffect, useState } from 'react';
import { useRouter } from 'next/navigation';
import { accountErrorText } from '@/cloud/auth-link';
import { loadAccountSdk } from './load-sdk';

type Phase = { kind: 'loading' } | { kind: 'success' } | { kind: 'failure'; text: string };

export function DesktopAuthPage() {
  const router = useRouter();
  const [phase, setPhase] = useState<Phase>({ kind: 'loading' });
  const [email, setEmail] = useState('');

  useEffect(() => {
    const fragment = window.location.hash.replace(/^#/, '');
    if (!fragment) {
      router.replace('/');
      return;
    }
    const params = new URLSearchParams(fragment);
    const idToken = params.get('id_token');
    const accessToken = params.get('access_token') ?? '';
    const failure = params.get('error');
    window.history.replaceState(null, '', '/desktop-auth');
    if (failure) {
      setPhase({ kind: 'failure', text: failure });
      return;
    }
    setEmail(params.get('email') ?? '');
    if (!idToken) {
      setPhase({ kind: 'failure', text: 'Thiếu id_token trong phản hồi Google' });
      return;
    }
    let timer: ReturnType<typeof setTimeout> | null = null;
    let alive = true;
    (async () => {
      try {
        const { sdk, persistenceReady } = await loadAccountSdk();
        await persistenceReady;
        const r = await sdk.signInWithCredential(idToken, accessToken);
        console.log('✅ [desktop-auth] signInWithCredential success:', r.user.email);
        if (!alive) return;
        setPhase({ kind: 'success' });
        timer = setTimeout(() => router.replace('/'), 600);
      } catch (e) {
        const text = (e instanceof Error && e.message) || (e as { code?: string })?.code || String(e);
        console.error('❌ [desktop-auth] signInWithCredential failed:', accountErrorText(e));
        if (alive) setPhase({ kind: 'failure', text });
      }
    })();
    return () => {
      alive = false;
      if (timer) clearTimeout(timer);
    };
  }, [router]);

  return (
    <main className="fixed inset-0 flex items-center justify-center bg-[#080b10] text-slate-100">
      <div className="flex max-w-md flex-col items-center gap-4 px-6 text-center">
        {phase.kind === 'loading' && (
          <>
            <div className="h-12 w-12 animate-spin rounded-full border-4 border-cyan-400/30 border-t-cyan-400" role="status" />
            <p className="text-lg font-semibold">Đang hoàn tất đăng nhập...</p>
            <p className="text-sm text-slate-400">{email ? 'Tài khoản: ' + email : 'Đang thiết lập phiên làm việc...'}</p>
          </>
        )}
        {phase.kind === 'success' && (
          <>
            <div className="text-5xl">✅</div>
            <p className="text-xl font-bold">Đăng nhập thành công!</p>
            <p className="text-sm text-slate-400">Đang mở Fennick Studio...</p>
          </>
        )}
        {phase.kind === 'failure' && (
          <>
            <div className="text-5xl">❌</div>
            <p className="text-xl font-bold">Đăng nhập thất bại</p>
            <pre className="max-w-full whitespace-pre-wrap break-words rounded-xl border border-red-500/30 bg-red-500/10 p-3 text-left text-xs text-red-200">
              {phase.text}
            </pre>
            <button
              type="button"
              onClick={() => router.replace('/')}
              className="rounded-xl bg-cyan-500 px-4 py-2 text-sm font-semibold text-slate-900 hover:bg-cyan-400"
            >
              Quay lại trang chính
            </button>
          </>
        )}
      </div>
    </main>
  );
}
