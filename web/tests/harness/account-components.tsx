// Account screens inside the account provider, for the component harness.
import { TessalyAuthProvider, useTessalyAuth } from '@/account/TessalyAuthProvider';
import { SignInModal } from '@/account/SignInModal';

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
