'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { NotificationsPanel } from '@/notifications/NotificationsPanel';
import { useApp } from './AppProvider';
import { AiPermissionsNotice, aiPermissionsNoticeDue } from './AiPermissionsNotice';
import { FrameHooksProvider, type FrameHooks } from './frame-hooks';
import { postHandOff } from '@/events/hand-off';
import { StudioTopNav } from './StudioTopNav';
import { TAB_PAGES } from './tab-pages';

interface StudioPageRootProps {
  hooks?: FrameHooks;
}

export function StudioPageRoot({ hooks = {} }: StudioPageRootProps) {
  const { activeTab, setActiveTab, isStudioOpen } = useApp();
  const [permissionsDue, setPermissionsDue] = useState(false);
  const [notificationsOpen, setNotificationsOpen] = useState(false);
  const [agentConnectOpen, setAgentConnectOpen] = useState(false);

  useEffect(() => {
    setPermissionsDue(aiPermissionsNoticeDue());
  }, []);

  const openProject = useCallback(
    (projectId: string) => {
      postHandOff('open-project', { projectId });
      setActiveTab('video');
    },
    [setActiveTab],
  );

  const useAudioInVideo = useCallback(
    (audioUrl: string, audioName: string) => {
      postHandOff('use-audio', { audioUrl, audioName });
      setActiveTab('video');
    },
    [setActiveTab],
  );

  // The bridge listener is attached once, with the actions as they are now.
  const hooksRef = useRef(hooks);
  useEffect(() => {
    const { attachBridgeListener, exportProject } = hooksRef.current;
    if (!attachBridgeListener) return;
    return attachBridgeListener({
      onOpenProject: openProject,
      onExportProject: (payload) => exportProject?.(payload, openProject),
    });
  }, [openProject]);

  const TabPage = TAB_PAGES[activeTab];
  const AgentConnectModal = hooks.AgentConnectModal;

  return (
    <FrameHooksProvider value={hooks}>
      <div className="min-h-screen bg-[#FAFAFC] text-slate-900 dark:bg-[#080B10] dark:text-slate-100">
        {permissionsDue && <AiPermissionsNotice onClose={() => setPermissionsDue(false)} />}
        {!isStudioOpen && (
          <StudioTopNav
            account={hooks.account}
            onOpenNotifications={() => setNotificationsOpen(true)}
            onOpenAgentConnect={AgentConnectModal ? () => setAgentConnectOpen(true) : undefined}
          />
        )}
        <main>
          <TabPage key={activeTab} openProject={openProject} useAudioInVideo={useAudioInVideo} />
        </main>
        <NotificationsPanel isOpen={notificationsOpen} onClose={() => setNotificationsOpen(false)} />
        {AgentConnectModal && <AgentConnectModal isOpen={agentConnectOpen} onClose={() => setAgentConnectOpen(false)} />}
      </div>
    </FrameHooksProvider>
  );
}
