// Account screens inside the account provider, for the component harness.
import { useEffect, useRef, type ReactNode } from 'react';
import { TessalyAuthProvider, useTessalyAuth } from '@/account/TessalyAuthProvider';
import { SignInModal } from '@/account/SignInModal';
import { ImageStudioTab } from '@/image-tab/ImageStudioTab';
import { AiAudioTab } from '@/audio-tab/AiAudioTab';
import { LibraryTab } from '@/library-tab/LibraryTab';

type SignInProps = { isOpen: boolean; onClose: () => void; forceLogin?: boolean };

export function AuthSignInModal(props: SignInProps) {
  return (
    <TessalyAuthProvider>
      <AuthState />
      <SignInModal {...props} />
    </TessalyAuthProvider>
  );
}

function AuthState() {
  const { user, isInitialized, deleteAccount } = useTessalyAuth();
  return (
    <div data-testid="auth-state" data-initialized={isInitialized}>
      {user ? 'user:' + user.email : 'nobody'}
      <button type="button" data-testid="delete-account" onClick={() => deleteAccount().catch(() => {})}>
        delete
      </button>
    </div>
  );
}

/** The provider alone with its state shown (hand-over events, deletion). */
export function AuthProbe() {
  return (
    <TessalyAuthProvider>
      <AuthState />
    </TessalyAuthProvider>
  );
}

/**
 * A screen inside the account provider, signed in first with `signInAs`
 * (password sign-in against the fake account service) when given.
 */
export function SignedIn({ signInAs, children }: { signInAs?: { email: string; password: string }; children: ReactNode }) {
  return (
    <TessalyAuthProvider>
      <AuthState />
      {signInAs && <SignInOnce {...signInAs} />}
      {children}
    </TessalyAuthProvider>
  );
}

function SignInOnce({ email, password }: { email: string; password: string }) {
  const { signInWithEmail } = useTessalyAuth();
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    signInWithEmail(email, password).catch((e) => console.error('test sign-in failed:', e));
  }, [email, password, signInWithEmail]);
  return null;
}

export function AuthAiAudioTab({ signInAs }: { signInAs?: { email: string; password: string } }) {
  return (
    <SignedIn signInAs={signInAs}>
      <AiAudioTab />
    </SignedIn>
  );
}

export function AuthImageStudioTab({ signInAs }: { signInAs?: { email: string; password: string } }) {
  return (
    <SignedIn signInAs={signInAs}>
      <ImageStudioTab />
    </SignedIn>
  );
}

/** A stand-in for the music library browser the library tab's slot takes. */
function MusicBrowserStandIn({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  if (!isOpen) return null;
  return (
    <div role="dialog" aria-label="music browser">
      <button type="button" onClick={onClose}>
        close music
      </button>
    </div>
  );
}

type LibraryProps = { signInAs?: { email: string; password: string }; onOpenProject?: (id: string) => void; onUseAudioInVideo?: (url: string, name: string) => void };

export function AuthLibraryTab({ signInAs, ...rest }: LibraryProps) {
  return (
    <SignedIn signInAs={signInAs}>
      <LibraryTab {...rest} MusicBrowser={MusicBrowserStandIn} />
    </SignedIn>
  );
}
