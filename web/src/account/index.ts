export { TessalyAuthProvider, useTessalyAuth, type TessalyAuthValue } from './TessalyAuthProvider';
export { SignInModal } from './SignInModal';
export { ProfileSidePanel } from './ProfileSidePanel';
export { DeleteAccountModal } from './DeleteAccountModal';
export { ReportAiContentModal } from './ReportAiContentModal';
export { submitAiContentReport, REPORT_CATEGORIES } from './report';
export { authErrorText } from './auth-errors';
export { DesktopAuthPage } from './DesktopAuthPage';
