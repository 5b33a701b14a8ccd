'use client';
// Sign-in: Google through the system browser (a waiting line while the user is
// away), Apple, and e-mail with registration, verification and password reset.
import { useEffect, useRef, useState } from 'react';
import { useApp } from '@/app-frame/AppProvider';
import { Modal } from '@/ui/Modal';
import { serviceSettings } from '@/cloud/settings';
import { isNativeMobile } from './environment';
import { useTessalyAuth } from './TessalyAuthProvider';

interface SignInModalProps {
  isOpen: boolean;
  onClose: () => void;
  forceLogin?: boolean;
}

type View = 'form' | 'verifying' | 'forgot';
type Mode = 'login' | 'register';
type Translate = (vi: string, en: string) => string;

/** The line under the buttons while Google sign-in is away in the browser. */
export function googleWaitingLine(seconds: number, t: Translate): string {
  if (seconds < 5) return t('Đang mở đăng nhập Google...', 'Opening Google sign-in...');
  if (seconds < 30) return t('Đang chờ xác thực Google...', 'Waiting for Google authentication...');
  if (seconds < 60) return t('Vui lòng hoàn tất đăng nhập rồi quay lại', 'Please complete sign-in and return');
  return t('Không nhận được phản hồi. Nhấn thử lại.', 'No response. Click to retry.');
}

/** The form's checks in order; null when the form may be sent. */
export function signInFormProblem(mode: Mode, email: string, password: string, name: string, t: Translate): string | null {
  if (!email.trim()) return t('Vui lòng nhập email.', 'Please enter your email.');
  if (!password) return t('Vui lòng nhập mật khẩu.', 'Please enter your password.');
  if (password.length < 6) return t('Mật khẩu tối thiểu 6 ký tự.', 'Password must be at least 6 characters.');
  if (mode === 'register' && name.trim().length < 2) return t('Tên hiển thị tối thiểu 2 ký tự.', 'Display name must be at least 2 characters.');
  return null;
}

const input =
  'w-full rounded-xl border border-slate-300 bg-white px-3.5 py-2.5 text-sm text-slate-900 outline-none transition focus:border-orange-500 focus:ring-2 focus:ring-orange-500/20';
const primary =
  'w-full rounded-xl bg-gradient-to-r from-orange-500 to-fuchsia-600 px-4 py-2.5 text-sm font-semibold text-white shadow-md transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-60';
const secondary =
  'flex w-full items-center justify-center gap-2 rounded-xl border border-slate-300 bg-white px-4 py-2.5 text-sm font-semibold text-slate-800 transition hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-60';

// The e-mail field takes the focus a moment after the form shows, unless the
// user already went to a field: a slow start must not pull their typing away.
function focusUnlessTyping(field: HTMLInputElement | null) {
  const active = document.activeElement;
  if (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement) return;
  field?.focus();
}

export function SignInModal({ isOpen, onClose, forceLogin = false }: SignInModalProps) {
  const { t } = useApp();
  const auth = useTessalyAuth();
  const [view, setView] = useState<View>('form');
  const [mode, setMode] = useState<Mode>('login');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [name, setName] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [message, setMessage] = useState<{ text: string; ok?: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const [googleWaiting, setGoogleWaiting] = useState(false);
  const [googleSeconds, setGoogleSeconds] = useState(0);
  const [resendLeft, setResendLeft] = useState(0);
  const [wide, setWide] = useState(true);
  const [videoOn, setVideoOn] = useState(false);
  const emailRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!isOpen) return;
    setView('form');
    setMode('login');
    setEmail('');
    setPassword('');
    setName('');
    setMessage(null);
    setBusy(false);
    setGoogleWaiting(false);
    setGoogleSeconds(0);
    setResendLeft(0);
    setVideoOn(false);
    const measure = () => setWide(window.innerWidth >= 768 || !(isNativeMobile() || forceLogin));
    measure();
    window.addEventListener('resize', measure);
    const focus = setTimeout(() => focusUnlessTyping(emailRef.current), 150);
    const video = setTimeout(() => setVideoOn(true), 100);
    return () => {
      window.removeEventListener('resize', measure);
      clearTimeout(focus);
      clearTimeout(video);
    };
  }, [isOpen, forceLogin]);

  // The form closes once someone signs in. Opened over an expired session the
  // page still holds that user: only a new sign-in closes it then.
  const userAtOpen = useRef<unknown>(null);
  const wasOpen = useRef(false);
  useEffect(() => {
    if (isOpen && !wasOpen.current) userAtOpen.current = auth.user;
    wasOpen.current = isOpen;
    if (isOpen && auth.user && auth.user !== userAtOpen.current && !busy && view === 'form') onClose();
  }, [isOpen, auth.user, busy, view, onClose]);

  useEffect(() => {
    if (!googleWaiting) return;
    const timer = setInterval(() => setGoogleSeconds((s) => s + 1), 1_000);
    return () => clearInterval(timer);
  }, [googleWaiting]);

  useEffect(() => {
    if (resendLeft <= 0) return;
    const timer = setTimeout(() => setResendLeft((s) => s - 1), 1_000);
    return () => clearTimeout(timer);
  }, [resendLeft]);

  const google = () => {
    setMessage(null);
    setGoogleSeconds(0);
    setGoogleWaiting(true);
    auth.signIn().catch(() => setGoogleWaiting(false));
  };

  const apple = async () => {
    try {
      await auth.signInWithApple();
      onClose();
    } catch {
      /* the provider reported it */
    }
  };

  // One account action at a time: busy while it runs, its failure shown in the form.
  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    setMessage(null);
    try {
      await action();
    } catch (e) {
      setMessage({ text: (e instanceof Error && e.message) || t('Đã có lỗi xảy ra.', 'An error occurred.') });
    } finally {
      setBusy(false);
    }
  };

  const submit = async () => {
    const problem = signInFormProblem(mode, email, password, name, t);
    if (problem) {
      setMessage({ text: problem });
      return;
    }
    await run(async () => {
      if (mode === 'login') await auth.signInWithEmail(email.trim(), password);
      else {
        await auth.registerWithEmail(email.trim(), password, name.trim());
        setView('verifying');
      }
    });
  };

  const checkVerified = async () => {
    await run(async () => {
      if (await auth.checkEmailVerified(email.trim(), password)) {
        setMessage({ text: t('Xác nhận thành công!', 'Email verified!'), ok: true });
        setTimeout(onClose, 1_500);
      } else {
        setMessage({
          text: t(
            'Email chưa được xác nhận. Kiểm tra hộp thư và bấm link trong email.',
            'Email not yet verified. Check your inbox and click the verification link.',
          ),
        });
      }
    });
  };

  const resend = async () => {
    await run(async () => {
      await auth.resendVerificationEmail(email.trim(), password);
      setResendLeft(60);
    });
  };

  const forgot = async () => {
    if (!email.trim()) {
      setMessage({ text: t('Vui lòng nhập email.', 'Please enter your email.') });
      return;
    }
    await run(async () => {
      await auth.sendPasswordReset(email.trim());
      setMessage({ text: t('Đã gửi email!', 'Email sent!'), ok: true });
    });
  };

  const openForgot = () => {
    setView('forgot');
    setMessage(null);
    setTimeout(() => focusUnlessTyping(emailRef.current), 250);
  };

  const googleBlocked = googleWaiting && googleSeconds < 60;
  const hidden = isNativeMobile() && !forceLogin && googleWaiting;
  const notice = message && (
    <p role="alert" className={`rounded-lg px-3 py-2 text-sm ${message.ok ? 'bg-emerald-50 text-emerald-700' : 'bg-red-50 text-red-700'}`}>
      {message.text}
    </p>
  );

  const emailField = (
    <input
      ref={emailRef}
      type="email"
      autoComplete="email"
      placeholder="Email"
      aria-label="Email"
      value={email}
      onChange={(e) => setEmail(e.target.value)}
      className={input}
    />
  );

  let body;
  if (view === 'verifying') {
    body = (
      <div className="flex flex-col gap-3">
        <h2 className="text-xl font-bold text-slate-900">{t('Xác nhận email', 'Verify your email')}</h2>
        <p className="text-sm text-slate-600">
          {t('Email xác nhận đã được gửi tới', 'A verification email was sent to')} <strong>{email.trim()}</strong>
        </p>
        <button type="button" className={primary} disabled={busy} onClick={checkVerified}>
          {t('Tôi đã xác nhận email', "I've verified my email")}
        </button>
        <button type="button" className={secondary} disabled={busy || resendLeft > 0} onClick={resend}>
          {resendLeft > 0 ? t('Gửi lại sau ' + resendLeft + 's', 'Resend in ' + resendLeft + 's') : t('Gửi lại email xác nhận', 'Resend verification email')}
        </button>
        {notice}
        <button type="button" className="text-sm font-semibold text-orange-600 hover:underline" onClick={() => ((setView('form'), setMessage(null)))}>
          {t('← Quay lại đăng nhập', '← Back to login')}
        </button>
      </div>
    );
  } else if (view === 'forgot') {
    const sent = message?.ok === true;
    body = (
      <div className="flex flex-col gap-3">
        <h2 className="text-xl font-bold text-slate-900">{t('Quên mật khẩu?', 'Forgot password?')}</h2>
        {!sent && emailField}
        {!sent && (
          <button type="button" className={primary} disabled={busy} onClick={forgot}>
            {t('Gửi email đặt lại mật khẩu', 'Send reset email')}
          </button>
        )}
        {notice}
        <button type="button" className="text-sm font-semibold text-orange-600 hover:underline" onClick={() => ((setView('form'), setMessage(null)))}>
          {t('← Quay lại đăng nhập', '← Back to login')}
        </button>
      </div>
    );
  } else {
    body = (
      <div className="flex flex-col gap-3">
        <button type="button" className={secondary} disabled={googleBlocked} onClick={google}>
          <span className="text-base font-black text-[#4285F4]">G</span>
          {t('Đăng nhập với Google', 'Continue with Google')}
        </button>
        <button type="button" className={secondary} onClick={apple}>
          <span aria-hidden="true"></span>
          {t('Tiếp tục với Apple', 'Continue with Apple')}
        </button>
        {googleWaiting && (
          <p data-testid="google-waiting" className="text-center text-xs text-slate-500">
            {googleWaitingLine(googleSeconds, t)}
          </p>
        )}
        <div className="my-1 flex items-center gap-3 text-xs uppercase text-slate-400">
          <span className="h-px flex-1 bg-slate-200" />
          {t('hoặc', 'or')}
          <span className="h-px flex-1 bg-slate-200" />
        </div>
        <div role="tablist" className="grid grid-cols-2 gap-1 rounded-xl bg-slate-100 p-1">
          {(['login', 'register'] as const).map((m) => (
            <button
              key={m}
              type="button"
              role="tab"
              aria-selected={mode === m}
              onClick={() => ((setMode(m), setMessage(null)))}
              className={`rounded-lg py-2 text-sm font-semibold ${mode === m ? 'bg-white text-slate-900 shadow-sm' : 'text-slate-500'}`}
            >
              {m === 'login' ? t('Đăng Nhập', 'Login') : t('Đăng Ký', 'Register')}
            </button>
          ))}
        </div>
        <form
          className="flex flex-col gap-3"
          noValidate
          onSubmit={(e) => {
            e.preventDefault();
            void submit();
          }}
        >
          {mode === 'register' && (
            <input
              type="text"
              placeholder={t('Tên hiển thị', 'Display name')}
              aria-label={t('Tên hiển thị', 'Display name')}
              value={name}
              onChange={(e) => setName(e.target.value)}
              className={input}
            />
          )}
          {emailField}
          <div className="relative">
            <input
              type={showPassword ? 'text' : 'password'}
              autoComplete={mode === 'login' ? 'current-password' : 'new-password'}
              placeholder={t('Mật khẩu', 'Password')}
              aria-label={t('Mật khẩu', 'Password')}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              className={input + ' pr-16'}
            />
            <button
              type="button"
              onClick={() => setShowPassword((s) => !s)}
              className="absolute right-2 top-1/2 -translate-y-1/2 rounded-md px-2 py-1 text-xs font-semibold text-slate-500 hover:bg-slate-100"
            >
              {showPassword ? t('Ẩn', 'Hide') : t('Hiện', 'Show')}
            </button>
          </div>
          {mode === 'login' && (
            <button type="button" onClick={openForgot} className="self-end text-xs font-semibold text-orange-600 hover:underline">
              {t('Quên mật khẩu?', 'Forgot password?')}
            </button>
          )}
          {notice}
          <button type="submit" className={primary} disabled={busy}>
            {mode === 'login' ? t('Đăng Nhập', 'Login') : t('Đăng Ký', 'Register')}
          </button>
        </form>
        <p className="text-center text-[11px] text-slate-400">
          {t(
            'Tài khoản Email/Password độc lập với Google. Mật khẩu do bạn tự đặt.',
            'Email/Password account is separate from Google. You set your own password.',
          )}
        </p>
      </div>
    );
  }

  return (
    <Modal isOpen={isOpen && !hidden} onClose={onClose} dismissible={!forceLogin} fullScreen layerClassName="items-center justify-center bg-black/70 p-0 sm:p-4">
      <div className="flex h-full w-full items-center justify-center" onMouseDown={(e) => e.target === e.currentTarget && !forceLogin && onClose()}>
        <div className={`relative flex w-full overflow-hidden bg-white ${wide ? 'max-h-[92vh] max-w-[1100px] rounded-3xl shadow-2xl' : 'h-full'}`}>
          {wide && (
            <div className="relative hidden w-1/2 flex-col justify-end overflow-hidden bg-slate-950 p-10 text-white md:flex">
              {videoOn && (
                <video
                  className="absolute inset-0 h-full w-full object-cover opacity-60"
                  src={serviceSettings().staticHostUrl + '/login/video-login1.mp4'}
                  autoPlay
                  loop
                  muted
                  playsInline
                />
              )}
              <div className="relative flex flex-col gap-3">
                <div className="flex items-center gap-3">
                  <img src="/assets/mascot-logo.png" alt="" className="h-12 w-12 rounded-2xl" />
                  <div>
                    <div className="text-2xl font-extrabold">Fennick AI</div>
                    <div className="text-xs uppercase tracking-widest text-white/70">Orlune</div>
                  </div>
                </div>
                <p className="text-lg font-semibold">{t('Sáng tạo video hoạt họa & giọng đọc AI đỉnh cao', 'AI Animation Studio & 48kHz Voiceovers')}</p>
                <p className="text-sm text-white/70">
                  Animation · Audio · Art <span className="text-white/50">— powered by AI.</span>
                </p>
              </div>
            </div>
          )}
          <div className={`flex flex-1 flex-col justify-center overflow-y-auto p-8 text-slate-900 ${wide ? 'bg-slate-50' : 'bg-white'}`}>
            {!forceLogin && (
              <button
                type="button"
                onClick={onClose}
                aria-label={t('Đóng', 'Close')}
                className="absolute right-4 top-4 flex h-9 w-9 items-center justify-center rounded-full text-slate-500 hover:bg-slate-200"
              >
                ✕
              </button>
            )}
            <div className="mx-auto w-full max-w-sm">{body}</div>
          </div>
        </div>
      </div>
    </Modal>
  );
}
