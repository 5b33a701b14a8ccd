'use client';
// The studio page with its plug-in places filled: the account buttons, the
// agent connection modal, the agent bridge listener and agent exports.
import dynamic from 'next/dynamic';
import { useEffect, useMemo, useState } from 'react';
import { useTessalyAuth } from '@/account/TessalyAuthProvider';
import { attachMcpBridgeListener } from '@/agent/bridge-listener';
import { StudioPageRoot } from '@/app-frame/StudioPageRoot';
import type { FrameHooks } from '@/app-frame/frame-hooks';
import { getApiBaseUrl, currentIdToken } from '@/cloud/client';
import { uploadTempMedia } from '@/cloud/uploads';
import { HAND_OFF_EVENT, exportHandOffWaiting, postHandOff } from '@/events/hand-off';
import { onPageEvent } from '@/events/page-events';
import { setCloudRenderClient } from '@/export/cloud';

const SignInModal = dynamic(() => import('@/account/SignInModal').then((m) => m.SignInModal), { ssr: false });
const ProfileSidePanel = dynamic(() => import('@/account/ProfileSidePanel').then((m) => m.ProfileSidePanel), { ssr: false });
const BridgeExports = dynamic(() => import('./bridge-exports'), { ssr: false });
const AgentConnectModal = dynamic(() => import('@/agent/AgentConnectModal').then((m) => m.AgentConnectModal), { ssr: false });

setCloudRenderClient({
  getApiBaseUrl,
  getIdToken: currentIdToken,
  uploadTempMedia: async (file, onProgress) =>
    (await uploadTempMedia(file, onProgress && ((_p, sent, total) => onProgress(sent, total)))) as { url?: string },
});

const exportProject: FrameHooks['exportProject'] = (payload, openProject) => {
  const id = payload && typeof payload === 'object' ? (payload as { project_id?: unknown }).project_id : undefined;
  if (typeof id !== 'string' || !id.trim()) return;
  openProject(id.trim());
  postHandOff('export-project', { payload });
};

export function StudioRoot() {
  const { user } = useTessalyAuth();
  const [signInOpen, setSignInOpen] = useState(false);
  const [profileOpen, setProfileOpen] = useState(false);
  useEffect(() => {
    if (user) setSignInOpen(false);
  }, [user]);
  // The export pipeline loads with the first export an agent asks for (the
  // request waits in the hand-off queue meanwhile), not with the first screen.
  const [exportsWanted, setExportsWanted] = useState(false);
  useEffect(() => {
    if (exportsWanted) return;
    if (exportHandOffWaiting()) return void setExportsWanted(true);
    return onPageEvent(HAND_OFF_EVENT['export-project'], () => setExportsWanted(true));
  }, [exportsWanted]);

  const hooks = useMemo<FrameHooks>(
    () => ({
      account: {
        user: user ? { photoURL: user.photoURL, displayName: user.displayName, email: user.email } : null,
        openSignIn: () => setSignInOpen(true),
        openProfile: () => setProfileOpen(true),
      },
      AgentConnectModal,
      attachBridgeListener: attachMcpBridgeListener,
      exportProject,
    }),
    [user],
  );

  return (
    <>
      <StudioPageRoot hooks={hooks} />
      {exportsWanted && <BridgeExports />}
      {signInOpen && <SignInModal isOpen onClose={() => setSignInOpen(false)} />}
      {profileOpen && <ProfileSidePanel isOpen onClose={() => setProfileOpen(false)} />}
    </>
  );
}
